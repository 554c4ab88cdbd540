// Sticks come formatted as the user chose: a job copied from and to ext4, xfs and btrfs, with
// 512- and 4096-byte sectors, ends verified on every stick with the same files, sizes, times,
// read-only state and bytes, its progress at the total, and a manifest the standard checking
// tool accepts; a second job replaces what the first wrote. A check reads the device, not the
// cache, on every one of them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Manifiesto.h"
#include "engine/TFinComprobaciones.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/esperar.h"
#include "tests/support/granja.h"
#include "tests/support/loop_volume.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EscribirAzar;
using testing_support::Granja;
using testing_support::LoopVolume;

constexpr std::int64_t MiB = 1 << 20;

// Lengths around the block and the sectors, nested folders, an empty folder and file, a
// read-only file and one with a time of long ago.
void EscribirFuente(const fs::path& raiz) {
  EscribirAzar(raiz / "a/grande.bin", 5 * MiB + 123, 1);
  EscribirAzar(raiz / "a/b/bloque.bin", 2 * MiB, 2);
  EscribirAzar(raiz / "a/b/bloque_y_uno.bin", 2 * MiB + 1, 3);
  EscribirAzar(raiz / "sector.bin", 4096, 4);
  EscribirAzar(raiz / "uno.bin", 1, 5);
  EscribirAzar(raiz / "vacio.bin", 0, 6);
  for (int i = 1; i <= 40; ++i) EscribirAzar(raiz / "a/pequenos" / std::to_string(i), i * 97, i);
  fs::create_directories(raiz / "vacia");
  fs::permissions(raiz / "sector.bin", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  const struct timespec antiguo[2] = {{981173106, 123456789}, {981173106, 123456789}};
  utimensat(AT_FDCWD, (raiz / "uno.bin").c_str(), antiguo, 0);
}

void ComprobarPalos(const Granja& granja, const std::string& caso) {
  for (size_t i = 0; i < granja.destinos.size(); ++i) {
    const TInstantanea foto = granja.destinos[i]->GetInstantanea();
    EXPECT_EQ(foto.Estado, TEstado::Terminado) << caso << ", stick " << i;
    EXPECT_EQ(foto.LEC, 0u) << caso << ", stick " << i;
    EXPECT_TRUE(foto.Comprobacion.Verificado) << caso << ", stick " << i;
    // The progress ends at the total, counted in the stick's own sectors (a source with larger
    // ones once took it past 100 %).
    EXPECT_EQ(foto.DPos, foto.DFin) << caso << ", stick " << i;
    EXPECT_EQ(testing_support::CompararArboles(granja.RaizOrigen(), granja.RaizDestino(i)), "")
        << caso << ", stick " << i;
    const std::string orden =
        "cd '" + granja.RaizDestino(i) + "' && xxh128sum --quiet -c orsanta.xxh128";
    EXPECT_EQ(WEXITSTATUS(std::system(orden.c_str())), 0) << caso << ", stick " << i;
  }
}

struct TCaso {
  Granja::Volumen origen;
  std::vector<Granja::Volumen> destinos;
};

TEST(SistemasArchivos, EveryStickEndsVerifiedAndIdenticalWhateverItsFileSystemAndSectors) {
  if (!LoopVolume::Available()) GTEST_SKIP() << "loop volumes need root and losetup";
  const TCaso casos[] = {
      {{.sector_size = 4096, .file_system = "xfs"},
       {{.sector_size = 512, .file_system = "ext4"},
        {.sector_size = 512, .file_system = "xfs"},
        {.sector_size = 512, .file_system = "btrfs"},
        {.sector_size = 4096, .file_system = "btrfs"}}},
      {{.sector_size = 512, .file_system = "btrfs"},
       {{.sector_size = 4096, .file_system = "ext4"}, {.sector_size = 4096, .file_system = "xfs"}}},
  };
  for (const TCaso& caso : casos) {
    const std::string nombre = caso.origen.file_system + " source";
    Granja granja(caso.origen, caso.destinos);
    ASSERT_TRUE(granja.ok()) << nombre << ": " << granja.error();
    EscribirFuente(granja.RaizOrigen());
    granja.Encolar();
    ASSERT_TRUE(granja.EsperarFin(std::chrono::seconds(60))) << nombre;
    ComprobarPalos(granja, nombre);

    // The next job finds the files there: each is replaced by the source's new contents.
    EscribirAzar(fs::path(granja.RaizOrigen()) / "a/grande.bin", 3 * MiB + 5, 7);
    EscribirAzar(fs::path(granja.RaizOrigen()) / "a/pequenos/3", 5000, 8);
    std::vector<std::int64_t> antes;
    for (const auto& destino : granja.destinos) antes.push_back(destino->GetDFin());
    granja.Encolar();
    // Done again only once every stick has taken the new job in.
    ASSERT_TRUE(testing_support::Esperar([&] {
      for (size_t i = 0; i < antes.size(); ++i) {
        if (granja.destinos[i]->GetDFin() == antes[i]) return false;
      }
      return true;
    })) << nombre;
    ASSERT_TRUE(granja.EsperarFin(std::chrono::seconds(60))) << nombre << ", second job";
    ComprobarPalos(granja, nombre + ", second job");
  }
}

// Changes one byte of `contenido` where the volume's image holds it, behind the file system and
// its cache: a stick that no longer holds what it was given. False when it is not found once.
bool CambiarEnImagen(const std::string& imagen, const std::string& contenido) {
  const int fd = open(imagen.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  fstat(fd, &info);
  const std::size_t talla = static_cast<std::size_t>(info.st_size);
  void* datos = mmap(nullptr, talla, PROT_READ, MAP_SHARED, fd, 0);
  bool cambiado = false;
  if (datos != MAP_FAILED) {
    const char* inicio = static_cast<const char*>(datos);
    const void* hallado = memmem(inicio, talla, contenido.data(), contenido.size());
    if (hallado != nullptr &&
        memmem(static_cast<const char*>(hallado) + 1,
               talla - (static_cast<const char*>(hallado) + 1 - inicio), contenido.data(),
               contenido.size()) == nullptr) {
      const off_t donde = static_cast<const char*>(hallado) - inicio + 100;
      char byte = static_cast<const char*>(hallado)[100];
      byte = static_cast<char>(byte ^ 1);
      cambiado = pwrite(fd, &byte, 1, donde) == 1;
    }
    munmap(datos, talla);
  }
  close(fd);
  return cambiado;
}

// A small file is written through the cache and stays there after the sync. btrfs reads what
// it cannot read directly (a part of its 4 KiB blocks, on a stick of 512-byte sectors) through
// the cache, where the copy still looks whole: the check must find the stick's own bytes.
TEST(SistemasArchivos, ACheckReadsWhatTheStickHoldsNotWhatIsStillCached) {
  if (!LoopVolume::Available()) GTEST_SKIP() << "loop volumes need root and losetup";
  Granja granja({.sector_size = 512}, {{.sector_size = 512, .file_system = "btrfs"},
                                       {.sector_size = 512, .file_system = "ext4"}});
  ASSERT_TRUE(granja.ok()) << granja.error();
  const fs::path archivo = fs::path(granja.RaizOrigen()) / "b.bin";
  EscribirAzar(archivo, 7000, 2);
  granja.Encolar();
  ASSERT_TRUE(granja.EsperarFin(std::chrono::seconds(60)));
  const std::string contenido = testing_support::Leer(archivo).substr(0, 256);

  TFinComprobaciones terminados(granja.entorno->Eventos);
  for (size_t i = 0; i < granja.destinos.size(); ++i) {
    ASSERT_TRUE(granja.destinos[i]->GetInstantanea().Comprobacion.Verificado) << i;
    ASSERT_TRUE(CambiarEnImagen(granja.VolumenDestino(i).image(), contenido)) << i;
    const TManifiestoLeido leido = LeerManifiesto(
        testing_support::Leer(fs::path(granja.RaizDestino(i)) / "orsanta.xxh128"));
    ASSERT_TRUE(granja.destinos[i]->ComprobarManifiesto(leido.Archivos)) << i;
  }
  ASSERT_TRUE(testing_support::Esperar([&] { return terminados.Cuantos() == 2; }));
  // btrfs finds its own checksum wrong (a device error); ext4 gives the other bytes.
  for (size_t i = 0; i < granja.destinos.size(); ++i) {
    const TInstantanea foto = granja.destinos[i]->GetInstantanea();
    EXPECT_FALSE(foto.Comprobacion.Verificado) << i;
    EXPECT_EQ(foto.Estado, TEstado::Fallido) << i;
    EXPECT_NE(foto.LEC, 0u) << i;
  }
}

}  // namespace
