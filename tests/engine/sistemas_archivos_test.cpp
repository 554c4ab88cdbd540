// Sticks come formatted as the user chose: a job copied from and to ext4, xfs and btrfs, with
// 512- and 4096-byte sectors, ends verified on every stick with the same files, sizes, times,
// read-only state and bytes, its progress at the total, and a manifest the standard checking
// tool accepts; a second job replaces what the first wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace
