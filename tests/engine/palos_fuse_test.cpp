// The sticks people buy are exFAT or NTFS, reached here through their FUSE drivers: a job ends
// verified on them beside an ext4 stick, each file byte-identical and its time within what the
// stick can hold, a name outside ASCII and a read-only file included; and a FAT32 stick whose
// driver lacks some of a copy's steps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/archivos_prueba.h"
#include "tests/support/granja.h"
#include "tests/support/loop_volume.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EscribirAzar;
using testing_support::Granja;
using testing_support::Leer;
using testing_support::LoopVolume;

constexpr std::int64_t MiB = 1 << 20;

bool FuseDisponible() {
  return LoopVolume::Available("exfat") && LoopVolume::Available("ntfs");
}

// Every file of the source is on the stick with the same bytes and a last-write time within
// the two seconds the coarsest of these file systems keeps. Empty when so, else what differs.
std::string Comparar(const fs::path& origen, const fs::path& stick) {
  for (const auto& entrada : fs::recursive_directory_iterator(origen)) {
    const fs::path relativo = fs::relative(entrada.path(), origen);
    if (testing_support::NoEsDelTrabajo(relativo.begin()->string())) continue;
    const fs::path copia = stick / relativo;
    if (entrada.is_directory()) {
      if (!fs::is_directory(copia)) return relativo.string() + ": no folder";
      continue;
    }
    if (!fs::is_regular_file(copia)) return relativo.string() + ": missing";
    if (Leer(entrada.path()) != Leer(copia)) return relativo.string() + ": other bytes";
    struct stat a {}, b {};
    stat(entrada.path().c_str(), &a);
    stat(copia.c_str(), &b);
    if (std::llabs(static_cast<long long>(a.st_mtime - b.st_mtime)) > 2)
      return relativo.string() + ": other time";
  }
  return "";
}

TEST(PalosFuse, AJobEndsVerifiedAndIdenticalOnExfatAndNtfsBesideExt4) {
  if (!FuseDisponible()) GTEST_SKIP() << "exFAT and NTFS sticks need root, loop devices and FUSE";
  Granja granja({.sector_size = 512}, {{.size_bytes = 128 * MiB, .file_system = "exfat"},
                                       {.size_bytes = 128 * MiB, .file_system = "ntfs"},
                                       {.size_bytes = 128 * MiB, .file_system = "ext4"}});
  ASSERT_TRUE(granja.ok()) << granja.error();
  const fs::path raiz = granja.RaizOrigen();
  EscribirAzar(raiz / "a/grande.bin", 5 * MiB + 123, 1);
  EscribirAzar(raiz / "a/b/bloque.bin", 2 * MiB, 2);
  for (int i = 1; i <= 30; ++i) EscribirAzar(raiz / "a/pequenos" / std::to_string(i), i * 97, i);
  EscribirAzar(raiz / "vacio.bin", 0, 3);
  EscribirAzar(raiz / "año ñandú €.txt", 3000, 4);
  fs::create_directories(raiz / "vacia");
  // Read-only: a stick that cannot keep the mode still gets the file.
  EscribirAzar(raiz / "solo_lectura.bin", 5000, 5);
  fs::permissions(raiz / "solo_lectura.bin", fs::perms::owner_write | fs::perms::group_write,
                  fs::perm_options::remove);
  granja.Encolar();
  ASSERT_TRUE(granja.EsperarFin(std::chrono::seconds(120)));
  for (size_t i = 0; i < granja.destinos.size(); ++i) {
    const TInstantanea foto = granja.destinos[i]->GetInstantanea();
    EXPECT_EQ(foto.Estado, TEstado::Terminado) << i;
    EXPECT_EQ(foto.LEC, 0u) << i;
    EXPECT_TRUE(foto.Comprobacion.Verificado) << i;
    EXPECT_EQ(Comparar(raiz, granja.RaizDestino(i)), "") << i;
    const std::string orden =
        "cd '" + granja.RaizDestino(i) + "' && xxh128sum --quiet -c orsanta.xxh128";
    EXPECT_EQ(WEXITSTATUS(std::system(orden.c_str())), 0) << i;
  }
}

// A FAT32 stick through fusefat, whose driver can neither extend a file before writing it nor
// keep a file's mode: both steps are skipped and said once on the stick, which still ends
// verified with every byte, the file of two blocks as long as the source's.
TEST(PalosFuse, AFat32StickWithoutReservationOrModeEndsVerifiedSayingItOnce) {
  if (!LoopVolume::Available("fat32"))
    GTEST_SKIP() << "a FAT32 stick through fusefat needs root, loop devices, FUSE and fusefat";
  Granja granja({.sector_size = 512}, {{.size_bytes = 64 * MiB, .file_system = "fat32"}});
  ASSERT_TRUE(granja.ok()) << granja.error();
  const fs::path raiz = granja.RaizOrigen();
  EscribirAzar(raiz / "tres.bin", 3 * MiB + 321, 1);
  EscribirAzar(raiz / "solo_lectura.bin", 5000, 2);
  fs::permissions(raiz / "solo_lectura.bin", fs::perms::owner_write | fs::perms::group_write,
                  fs::perm_options::remove);
  granja.Encolar();
  ASSERT_TRUE(granja.EsperarFin(std::chrono::seconds(120)));
  const TInstantanea foto = granja.destinos[0]->GetInstantanea();
  EXPECT_EQ(foto.Estado, TEstado::Terminado);
  EXPECT_EQ(foto.LEC, 0u);
  EXPECT_TRUE(foto.Comprobacion.Verificado);
  EXPECT_EQ(foto.PasosOmitidos, static_cast<std::uint8_t>(TPasoOpcional::Reserva) |
                                    static_cast<std::uint8_t>(TPasoOpcional::SoloLectura));
  EXPECT_EQ(Comparar(raiz, granja.RaizDestino(0)), "");
  EXPECT_EQ(fs::file_size(fs::path(granja.RaizDestino(0)) / "tres.bin"), 3 * MiB + 321);
}

}  // namespace
