// What "done" means on a stick: every step of making a copy that fails, fails that stick with
// its own error while the others are copied whole, and no file under its final name ever
// differs from the source; a stick called done holds the job on its device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/NombreTemporal.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/entorno_fallos.h"
#include "tests/support/granja.h"
#include "tests/support/loop_volume.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EntornoFallos;
using testing_support::EscribirAzar;
using testing_support::Granja;
using testing_support::Temporal;
using Paso = EntornoFallos::Paso;

// Reads through buffer iterators, so zero bytes and newlines come through as stored. A file that
// cannot be opened gives an empty string, the same result as an empty file.
std::string Contenido(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The fault cases below name these paths, so a rename here must be made there too. The set covers
// a file of 3,145,733 bytes, which ends 5 bytes past a multiple of 512, a small one, an empty one
// and a folder with nothing in it.
void EscribirFuente(const fs::path& raiz) {
  EscribirAzar(raiz / "a/grande.bin", (3 << 20) + 5, 1);
  EscribirAzar(raiz / "b.bin", 7000, 2);
  EscribirAzar(raiz / "vacio.bin", 0, 3);
  fs::create_directories(raiz / "c");
}

// Every file on a stick under its final name is the source's; no temporary file is left.
void NadaIncompleto(const fs::path& origen, const fs::path& stick) {
  // The walk goes over the stick and not over the source, so a file missing from a failed stick is
  // accepted; only what is there has to be right.
  for (const auto& entrada : fs::recursive_directory_iterator(stick)) {
    const fs::path relativo = fs::relative(entrada.path(), stick);
    // Judged by the first component of the path, so that everything below a skipped top folder is
    // skipped with it.
    if (testing_support::NoEsDelTrabajo(relativo.begin()->string())) continue;
    const std::string nombre = entrada.path().filename().string();
    // Each byte is widened to one UTF-16 unit, which is correct only for ASCII names such as the
    // ones EscribirFuente makes.
    EXPECT_FALSE(EsNombreTemporal(std::u16string(nombre.begin(), nombre.end()))) << relativo;
    if (entrada.is_regular_file()) {
      EXPECT_EQ(Contenido(entrada.path()), Contenido(origen / relativo)) << relativo;
    }
  }
}

// One way for a copy to fail. The name becomes part of the test's name, so it must be unique in
// the list and made of letters, digits and underscores.
struct CasoFallo {
  const char* nombre;
  // Arms the fault on the middle stick, whose root is given.
  std::function<void(EntornoFallos&, const std::string&)> armar;
  // The error the stick has to report, which need not be one that was injected: a shortened
  // transfer carries no code of its own.
  platform::ErrorCode codigo;
};

class FalloDePaso : public ::testing::TestWithParam<CasoFallo> {};

TEST_P(FalloDePaso, FailsOnlyItsStickWithItsCodeAndLeavesNothingIncomplete) {
  const CasoFallo& caso = GetParam();
  auto entorno = std::make_shared<EntornoFallos>();
  Granja granja({512}, {{512}, {512}, {4096}}, entorno);
  if (!granja.ok()) GTEST_SKIP() << granja.error();
  EscribirFuente(granja.RaizOrigen());
  // Armed after the farm exists, because the paths need the stick's root, and before Encolar,
  // because the copy may pass the chosen step as soon as the job is queued.
  caso.armar(*entorno, granja.RaizDestino(1));
  granja.Encolar();

  ASSERT_TRUE(granja.EsperarFin());
  // Shows that the fault was really met; a path that matched nothing would otherwise look like a
  // stick that ignored its error.
  EXPECT_GE(entorno->inyectados(), 1);
  EXPECT_EQ(granja.destinos[1]->GetLEC(), caso.codigo);
  EXPECT_EQ(granja.destinos[1]->GetEstado(), TEstado::Fallido);
  NadaIncompleto(granja.RaizOrigen(), granja.RaizDestino(1));
  // The sticks on both sides of the faulty one, so a failure that spread to an earlier or a later
  // stick would show.
  for (size_t i : {0u, 2u}) {
    EXPECT_EQ(granja.destinos[i]->GetEstado(), TEstado::Terminado) << i;
    EXPECT_EQ(testing_support::CompararArboles(granja.RaizOrigen(), granja.RaizDestino(i)), "")
        << i;
  }
}

// The path tells when a step happens. Creation, length, transfer, times, attributes and close are
// armed on the temporary name, which the file bears until it is complete; the rename is armed on
// the final name, folders on their own name and the sync on the stick's root.
INSTANTIATE_TEST_SUITE_P(
    Pasos, FalloDePaso,
    ::testing::Values(
        CasoFallo{"crear",
                  [](EntornoFallos& e, const std::string& r) {
                    e.FallarCreacion(r + "/" + Temporal("a/grande.bin"),
                                     platform::ERROR_ACCESS_DENIED);
                  },
                  platform::ERROR_ACCESS_DENIED},
        CasoFallo{"crear_vacio",
                  [](EntornoFallos& e, const std::string& r) {
                    // The empty file is also made under a temporary name first, so a failed
                    // creation must be noticed even where there is no data to write.
                    e.FallarCreacion(r + "/" + Temporal("vacio.bin"), platform::ERROR_WRITE_PROTECT);
                  },
                  platform::ERROR_WRITE_PROTECT},
        CasoFallo{"carpetas",
                  [](EntornoFallos& e, const std::string& r) {
                    e.FallarPaso(Paso::Carpetas, r + "/a", platform::ERROR_PATH_NOT_FOUND);
                  },
                  platform::ERROR_PATH_NOT_FOUND},
        CasoFallo{"reservar_y_cortar",
                  [](EntornoFallos& e, const std::string& r) {
                    e.FallarPaso(Paso::Longitud, r + "/" + Temporal("a/grande.bin"),
                                 platform::ERROR_DISK_FULL);
                  },
                  platform::ERROR_DISK_FULL},
        CasoFallo{"reservar_error_de_dispositivo",
                  [](EntornoFallos& e, const std::string& r) {
                    // The same step as the case before with another code: the stick has to report
                    // the error it was given and not take every failed reservation for a full
                    // disk.
                    e.FallarPaso(Paso::Longitud, r + "/" + Temporal("a/grande.bin"),
                                 platform::ERROR_GEN_FAILURE);
                  },
                  platform::ERROR_GEN_FAILURE},
        CasoFallo{"escritura",
                  [](EntornoFallos& e, const std::string& r) {
                    e.FallarTransferencia(r + "/" + Temporal("a/grande.bin"), 2, true,
                                          platform::ERROR_CRC);
                  },
                  platform::ERROR_CRC},
        CasoFallo{"escritura_corta",
                  [](EntornoFallos& e, const std::string& r) {
                    // No error is injected, only a transfer that moves less than was asked; the
                    // engine itself has to turn that into ERROR_DISK_FULL.
                    e.AcortarTransferencia(r + "/" + Temporal("a/grande.bin"), 1, true, 4096);
                  },
                  platform::ERROR_DISK_FULL},
        CasoFallo{"tiempos",
                  [](EntornoFallos& e, const std::string& r) {
                    e.FallarPaso(Paso::Tiempos, r + "/" + Temporal("b.bin"),
                                 platform::ERROR_ACCESS_DENIED);
                  },
                  platform::ERROR_ACCESS_DENIED},
        CasoFallo{"atributos",
                  [](EntornoFallos& e, const std::string& r) {
                    // Refused with access denied, this step fails the stick; PasoNoAdmitido below
                    // refuses the same step as not supported, and there it is only skipped.
                    e.FallarPaso(Paso::Atributos, r + "/" + Temporal("b.bin"),
                                 platform::ERROR_ACCESS_DENIED);
                  },
                  platform::ERROR_ACCESS_DENIED},
        CasoFallo{"cierre",
                  [](EntornoFallos& e, const std::string& r) {
                    // A system may report a failed write only at close, so the result of closing
                    // counts as much as that of writing.
                    e.FallarCierre(r + "/" + Temporal("b.bin"), platform::ERROR_GEN_FAILURE);
                  },
                  platform::ERROR_GEN_FAILURE},
        CasoFallo{"nombre_final",
                  [](EntornoFallos& e, const std::string& r) {
                    // The data is already written here, yet b.bin must not appear under its final
                    // name and the temporary file must be gone, which NadaIncompleto checks.
                    e.FallarPaso(Paso::Renombrar, r + "/b.bin", platform::ERROR_ACCESS_DENIED);
                  },
                  platform::ERROR_ACCESS_DENIED},
        CasoFallo{"sincronizar",
                  [](EntornoFallos& e, const std::string& r) {
                    // A stick whose files all read back correctly is still failed if its data
                    // could not be flushed to the device.
                    e.FallarPaso(Paso::Sincronizar, r, platform::ERROR_GEN_FAILURE);
                  },
                  platform::ERROR_GEN_FAILURE}),
    [](const ::testing::TestParamInfo<CasoFallo>& info) { return std::string(info.param.nombre); });

// Pairs a step the driver refuses with the flag the stick must then show in PasosOmitidos.
struct CasoSinPaso {
  const char* nombre;
  Paso paso;
  TPasoOpcional omitido;
};

class PasoNoAdmitido : public ::testing::TestWithParam<CasoSinPaso> {};

// A step the middle stick's driver does not support, refused on every file: the stick still
// ends done with the job whole, files of several blocks as long as the source's, and says the
// step once; the other sticks, which support it, say nothing.
TEST_P(PasoNoAdmitido, IsSkippedOnItsStickWhichEndsDoneAndSaysIt) {
  const CasoSinPaso& caso = GetParam();
  auto entorno = std::make_shared<EntornoFallos>();
  Granja granja({512}, {{512}, {512}, {4096}}, entorno);
  if (!granja.ok()) GTEST_SKIP() << granja.error();
  EscribirFuente(granja.RaizOrigen());
  EscribirAzar(fs::path(granja.RaizOrigen()) / "a/otro.bin", (5 << 20) + 77, 4);
  // The root with a slash, in place of one file's path, makes the refusal apply to everything
  // below it. The code matters: ERROR_NOT_SUPPORTED makes the step optional, while other codes on
  // the same steps fail the stick in FalloDePaso.
  entorno->FallarPaso(caso.paso, granja.RaizDestino(1) + "/", platform::ERROR_NOT_SUPPORTED);
  granja.Encolar();

  ASSERT_TRUE(granja.EsperarFin());
  EXPECT_GE(entorno->inyectados(), 1);
  for (size_t i = 0; i < granja.destinos.size(); ++i) {
    // One snapshot serves the three checks, so state, error and skipped steps belong to the same
    // moment.
    const TInstantanea foto = granja.destinos[i]->GetInstantanea();
    EXPECT_EQ(foto.Estado, TEstado::Terminado) << i;
    EXPECT_EQ(foto.LEC, 0u) << i;
    // Compares the whole value instead of testing one bit, so an extra step reported as skipped
    // fails too.
    EXPECT_EQ(foto.PasosOmitidos, i == 1 ? static_cast<std::uint8_t>(caso.omitido) : 0) << i;
    EXPECT_EQ(testing_support::CompararArboles(granja.RaizOrigen(), granja.RaizDestino(i)), "")
        << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pasos, PasoNoAdmitido,
    ::testing::Values(CasoSinPaso{"reservar", Paso::Longitud, TPasoOpcional::Reserva},
                      CasoSinPaso{"atributos", Paso::Atributos, TPasoOpcional::SoloLectura}),
    [](const ::testing::TestParamInfo<CasoSinPaso>& info) {
      return std::string(info.param.nombre);
    });

// The moment a stick is done, what its device holds is the job: an image of it taken then,
// with nothing flushed after, holds every file byte for byte.
TEST(Terminacion, ADoneStickHoldsTheJobOnItsDevice) {
  Granja granja({512}, {{512}, {4096}});
  if (!granja.ok()) GTEST_SKIP() << granja.error();
  EscribirFuente(granja.RaizOrigen());
  for (int i = 0; i < 40; ++i) {
    // Forty files of 100 to 1,543 bytes: many small writes and folder entries that could still be
    // in memory if the stick were called done too early.
    EscribirAzar(fs::path(granja.RaizOrigen()) / "muchos" / (std::to_string(i) + ".txt"),
                 100 + 37 * i, 10 + i);
  }
  granja.Encolar();
  ASSERT_TRUE(granja.EsperarFin());
  testing_support::TempFolder carpeta;
  std::vector<std::string> imagenes;
  // Taken at once, one after the other, before anything else can reach the devices.
  for (size_t i = 0; i < granja.destinos.size(); ++i) {
    ASSERT_EQ(granja.destinos[i]->GetEstado(), TEstado::Terminado);
    imagenes.push_back(carpeta.path() + "/imagen" + std::to_string(i) + ".img");
    // Copies the image file behind the volume, not the mounted tree. Reading through the mount
    // would also return data that is still only in memory and would hide a missing flush.
    ASSERT_TRUE(testing_support::RunCommand("cp --sparse=always '" +
                                            granja.VolumenDestino(i).image() + "' '" + imagenes[i] +
                                            "'"));
  }
  for (size_t i = 0; i < imagenes.size(); ++i) {
    const std::string montaje = carpeta.path() + "/m" + std::to_string(i);
    fs::create_directories(montaje);
    ASSERT_TRUE(testing_support::RunCommand("mount -o loop '" + imagenes[i] + "' '" + montaje +
                                            "'"));
    EXPECT_EQ(testing_support::CompararArboles(granja.RaizOrigen(), montaje), "") << i;
    // Unmounted before the next turn and before the temporary folder that holds the mount point is
    // removed. A failure here does not stop the other images from being checked.
    EXPECT_TRUE(testing_support::UnmountWithin(montaje, testing_support::kUnmountWait, true));
  }
}

// A name that holds a backslash, the program's own separator, is copied as it is.
TEST(Terminacion, ANameHoldingABackslashIsCopied) {
  Granja granja({512}, {{512}});
  if (!granja.ok()) GTEST_SKIP() << granja.error();
  const fs::path raiz = granja.RaizOrigen();
  // On Linux a backslash is an ordinary character in a name, so this is one file in the root; the
  // next line does the same for a folder.
  EscribirAzar(raiz / "con\\barra.bin", 3000, 1);
  EscribirAzar(raiz / "carpeta\\rara/dentro.bin", 2000, 2);
  granja.Encolar();
  ASSERT_TRUE(granja.EsperarFin());
  EXPECT_EQ(granja.destinos[0]->GetLEC(), 0u);
  EXPECT_EQ(testing_support::CompararArboles(granja.RaizOrigen(), granja.RaizDestino(0)), "");
  // If the name had been split at the backslash, the file would be barra.bin inside a folder con,
  // and this path would read as empty.
  EXPECT_EQ(Contenido(fs::path(granja.RaizDestino(0)) / "con\\barra.bin"),
            Contenido(raiz / "con\\barra.bin"));
}

// A file below 60 folders of 100 bytes each, a path of about 6,000 bytes: longer than a Linux
// path may be in one call, it is walked a folder at a time, here as in the program.
std::string LeerHondo(const std::string& raiz, const std::vector<std::string>& carpetas,
                      const std::string& nombre, const std::string* escribir = nullptr) {
  // Only the descriptor of the current folder is kept, and each call names one entry relative to
  // it, so the length of the whole path never matters.
  int fd = ::open(raiz.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const std::string& carpeta : carpetas) {
    // The result is not looked at: a folder that already exists is fine, and one that could not be
    // made shows up when it is opened next.
    if (escribir) ::mkdirat(fd, carpeta.c_str(), 0777);
    const int dentro = ::openat(fd, carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    // The parent is already closed, so nothing stays open. The text returned differs from the
    // expected data and tells in the test's output what was missing.
    if (dentro < 0) return "(missing folder)";
    fd = dentro;
  }
  std::string contenido;
  if (escribir) {
    const int f = ::openat(fd, nombre.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A single write must take everything; a short count or a failed open, which makes the write
    // return -1, is reported here.
    EXPECT_EQ(::write(f, escribir->data(), escribir->size()),
              static_cast<ssize_t>(escribir->size()));
    ::close(f);
    contenido = *escribir;
  } else {
    const int f = ::openat(fd, nombre.c_str(), O_RDONLY | O_CLOEXEC);
    char bloque[4096];
    ssize_t n;
    while (f >= 0 && (n = ::read(f, bloque, sizeof bloque)) > 0) contenido.append(bloque, n);
    if (f < 0) contenido = "(missing file)";
    ::close(f);
  }
  ::close(fd);
  return contenido;
}

TEST(Terminacion, APathLongerThanALinuxPathIsCopied) {
  Granja granja({512}, {{512}});
  if (!granja.ok()) GTEST_SKIP() << granja.error();
  std::vector<std::string> carpetas;
  // Each name is 99 bytes plus a slash, so 60 levels make 6,000 bytes, beyond the 4,096 of
  // PATH_MAX. Letters repeat after 26 levels, which is harmless because equal names sit at
  // different depths.
  for (int i = 0; i < 60; ++i) carpetas.push_back(std::string(99, static_cast<char>('a' + i % 26)));
  const std::string datos(300000, 'z');
  LeerHondo(granja.RaizOrigen(), carpetas, "hondo.bin", &datos);
  granja.Encolar();
  ASSERT_TRUE(granja.EsperarFin());
  EXPECT_EQ(granja.destinos[0]->GetLEC(), 0u);
  EXPECT_EQ(LeerHondo(granja.RaizDestino(0), carpetas, "hondo.bin"), datos);
}

}  // namespace
