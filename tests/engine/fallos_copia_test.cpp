// Failures during a copy, each on real file systems with a short wait time-out: what the user
// sees, what is retried, and that nothing corrupt or half-written is left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/errors.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/entorno_fallos.h"
#include "tests/support/esperar.h"
#include "tests/support/fallos_transferencia.h"
#include "tests/support/granja.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Esperar;
using testing_support::EscribirAzar;
using testing_support::Granja;
using testing_support::Temporal;

bool Existe(const fs::path& ruta) { return fs::exists(fs::symlink_status(ruta)); }

class FallosCopiaTest : public ::testing::Test {
 protected:
  void SetUp() override { buffers_antes = platform::BuffersHeld(); }
  bool BuffersLiberados() {
    return Esperar([&] { return platform::BuffersHeld() == buffers_antes; });
  }
  std::int64_t buffers_antes = 0;
};

// A source file that cannot be opened shows why, goes to the end of the queue while the files
// behind it are copied, and is copied once it can be read again.
TEST_F(FallosCopiaTest, UnopenableSourceFileIsRetriedAtTheEndOfTheQueue) {
  Granja granja({512}, {{512}, {4096}});
  if (!granja.ok()) GTEST_SKIP() << granja.error();
  granja.entorno->TiempoError = 500;
  granja.entorno->IntentosOrigen = 1000;  // given up only long after it comes back
  const fs::path raiz = granja.RaizOrigen();
  for (const char* nombre : {"a.bin", "b.bin", "c.bin", "d.bin"}) EscribirAzar(raiz / nombre, 5000, 1);
  ASSERT_TRUE(testing_support::Detener(*granja.origen));
  granja.Encolar();
  fs::rename(raiz / "b.bin", raiz / "aparte.bin");  // gone when the source reaches it
  // The error shows only until the next block is read: seen through the source's events.
  std::atomic<bool> mostrado{false};
  const int clave = granja.entorno->Eventos.Suscribir([&](const TEventoEstado& evento) {
    if (evento.Hilo == granja.origen.get() && evento.Ahora == TEstado::Fallido &&
        evento.LEC == platform::ERROR_FILE_NOT_FOUND) {
      mostrado = true;
    }
  });
  granja.origen->Resume();

  const bool visto = Esperar([&] { return mostrado.load(); });
  granja.entorno->Eventos.Cancelar(clave);
  ASSERT_TRUE(visto);
  for (const char* nombre : {"a.bin", "c.bin", "d.bin"}) {
    for (size_t i = 0; i < granja.destinos.size(); ++i) {
      const fs::path copia = fs::path(granja.RaizDestino(i)) / nombre;
      EXPECT_TRUE(Esperar([&] {
        std::error_code sin_copia;
        return fs::file_size(copia, sin_copia) == 5000;
      })) << nombre;
    }
  }
  fs::rename(raiz / "aparte.bin", raiz / "b.bin");
  ASSERT_TRUE(granja.EsperarFin());
  for (size_t i = 0; i < granja.destinos.size(); ++i) {
    EXPECT_EQ(testing_support::CompararArboles(granja.RaizOrigen(), granja.RaizDestino(i)), "");
  }
  EXPECT_TRUE(BuffersLiberados());
}

// A read error at the third block: every destination takes the file's progress back and keeps
// no partial copy; the file goes behind the next one in the queue and is then copied whole.
TEST_F(FallosCopiaTest, ReadErrorAtTheThirdBlockLeavesNoPartialCopy) {
  Granja granja({512}, {{512}, {512}, {4096}});
  if (!granja.ok()) GTEST_SKIP() << granja.error();
  granja.entorno->TiempoError = 30000;
  testing_support::FallosTransferencia fallos;
  const fs::path raiz = granja.RaizOrigen();
  EscribirAzar(raiz / "grande.bin", (5 << 20) + 100, 3);
  EscribirAzar(raiz / "pausa.bin", 3000, 4);
  fallos.FallarLectura("grande.bin", 4 << 20, platform::ERROR_CRC);
  // Reading the next file waits, so that the state after the failure can be looked at.
  fallos.Colgar("pausa.bin");
  granja.Encolar();  // grande.bin, then pausa.bin

  ASSERT_TRUE(Esperar([&] { return fallos.colgadas() == 1; }));
  EXPECT_EQ(granja.origen->GetLEC(), platform::ERROR_CRC);
  EXPECT_EQ(granja.origen->GetDPos(), 0);
  for (size_t i = 0; i < granja.destinos.size(); ++i) {
    auto& d = *granja.destinos[i];
    // The two written blocks were taken back, and the copy is gone.
    EXPECT_TRUE(Esperar([&] {
      return d.GetDPos() == 0 && !Existe(fs::path(granja.RaizDestino(i)) / "grande.bin");
    })) << i;
    EXPECT_EQ(d.GetLEC(), 0u);
  }
  fallos.Liberar();
  ASSERT_TRUE(granja.EsperarFin());
  for (size_t i = 0; i < granja.destinos.size(); ++i) {
    EXPECT_EQ(testing_support::CompararArboles(granja.RaizOrigen(), granja.RaizDestino(i)), "");
  }
  EXPECT_EQ(fallos.lecturas_fallidas(), 1);
  EXPECT_TRUE(BuffersLiberados());
}

// A destination that fills up shows the write error, loses its partial copy and leaves the
// queue: the records only it needed go, with their share of the source's total, and the other
// destination finishes.
TEST_F(FallosCopiaTest, AFullDestinationLeavesTheQueueAndTheOthersFinish) {
  Granja granja({512}, {{512}, {512, 24LL << 20}});
  if (!granja.ok()) GTEST_SKIP() << granja.error();
  granja.entorno->TiempoError = 30000;
  testing_support::FallosTransferencia fallos;
  const fs::path raiz = granja.RaizOrigen();
  EscribirAzar(raiz / "comun/demasiado.bin", 40LL << 20, 5);
  EscribirAzar(raiz / "espera.bin", 1000, 6);
  EscribirAzar(raiz / "solo_pequeno/uno.bin", 3000, 7);
  EscribirAzar(raiz / "solo_pequeno/dos.bin", 7000, 8);
  // The source waits on espera.bin while the small drive fills up, so that the records only the
  // small drive needs are still queued when it fails.
  fallos.Colgar("espera.bin");
  ASSERT_TRUE(testing_support::Detener(*granja.origen));
  granja.Encolar("comun");
  granja.Encolar("espera.bin", {0});
  granja.Encolar("solo_pequeno", {1});
  granja.origen->Resume();

  auto& lleno = *granja.destinos[1];
  ASSERT_TRUE(Esperar([&] { return lleno.GetLEC() == platform::ERROR_DISK_FULL; }));
  fallos.Liberar();
  ASSERT_TRUE(granja.EsperarFin());
  // Left for the source: the large file and espera.bin; the folders count nothing.
  EXPECT_EQ(granja.origen->GetDFin(), (40LL << 20) + 1024);
  EXPECT_EQ(testing_support::CompararArboles(raiz / "comun",
                                             fs::path(granja.RaizDestino(0)) / "comun"),
            "");
  EXPECT_FALSE(Existe(fs::path(granja.RaizDestino(1)) / "comun/demasiado.bin"));
  EXPECT_FALSE(Existe(fs::path(granja.RaizDestino(1)) / "solo_pequeno"));
  EXPECT_EQ(granja.origen->GetDPos(), granja.origen->GetDFin());
  EXPECT_TRUE(BuffersLiberados());
}

// A destination whose device stops answering: after the wait it shows the time-out and the
// other destination finishes; when the device answers at last, nothing it completes reaches
// memory that was freed meanwhile.
TEST_F(FallosCopiaTest, AHungDestinationTimesOutAndItsLateCompletionIsHarmless) {
  Granja granja({512}, {{512}, {512}});
  if (!granja.ok()) GTEST_SKIP() << granja.error();
  granja.entorno->TiempoError = 700;
  testing_support::FallosTransferencia fallos;
  const fs::path raiz = granja.RaizOrigen();
  EscribirAzar(raiz / "a.bin", (6 << 20) + 5, 8);
  EscribirAzar(raiz / "b.bin", 10000, 9);
  fallos.Colgar(granja.RaizDestino(1));
  granja.Encolar();

  auto& colgado = *granja.destinos[1];
  ASSERT_TRUE(Esperar([&] { return colgado.GetLEC() == platform::WAIT_TIMEOUT; }));
  ASSERT_TRUE(granja.EsperarFin());
  EXPECT_EQ(testing_support::CompararArboles(granja.RaizOrigen(), granja.RaizDestino(0)), "");
  EXPECT_EQ(fallos.colgadas(), 1);
  fallos.Liberar();
  EXPECT_TRUE(BuffersLiberados());
}

// A stick that takes every write and stops answering when its small files are read back, which
// are read several at a time: it times out naming the file it did not answer for, the other
// ends verified, and the late answer reaches none of the reads' freed records.
TEST_F(FallosCopiaTest, AStickThatDoesNotAnswerAReadBackNamesTheFileAmongItsLot) {
  Granja granja({512}, {{512}, {512}});
  if (!granja.ok()) GTEST_SKIP() << granja.error();
  granja.entorno->TiempoError = 700;
  testing_support::FallosTransferencia fallos;
  for (int i = 0; i < 10; ++i) {
    EscribirAzar(fs::path(granja.RaizOrigen()) / ("f" + std::to_string(i) + ".bin"),
                 3000 + i, 20 + i);
  }
  fallos.Colgar(granja.RaizDestino(1) + "/f6.bin", true);
  granja.Encolar();

  auto& colgado = *granja.destinos[1];
  ASSERT_TRUE(Esperar([&] { return colgado.GetLEC() == platform::WAIT_TIMEOUT; }));
  ASSERT_TRUE(granja.EsperarFin());
  EXPECT_EQ(colgado.GetInstantanea().Muestra.DNombre, u"f6.bin");
  EXPECT_FALSE(colgado.GetInstantanea().Comprobacion.Verificado);
  EXPECT_TRUE(granja.destinos[0]->GetInstantanea().Comprobacion.Verificado);
  EXPECT_EQ(fallos.colgadas(), 1);
  fallos.Liberar();
  EXPECT_TRUE(BuffersLiberados());
}

// A destination cancelled while the source waits out a hung read is never reached again: not by
// the failed read's clean-up, not by the retry of the file. Every holder lets the cancelled
// worker go, so a stale reference would touch freed memory (seen by AddressSanitizer).
TEST_F(FallosCopiaTest, ADestinationCancelledDuringAHungReadIsNeverReachedAgain) {
  Granja granja({512}, {{512}, {512}});
  if (!granja.ok()) GTEST_SKIP() << granja.error();
  granja.entorno->TiempoError = 1000;
  testing_support::FallosTransferencia fallos;
  const fs::path raiz = granja.RaizOrigen();
  EscribirAzar(raiz / "lento.bin", (3 << 20) + 7, 10);
  fallos.Colgar(granja.RaizOrigen());  // the source's reads, not the destinations' writes
  granja.Encolar();
  ASSERT_TRUE(Esperar([&] { return fallos.colgadas() == 1; }));

  // What the program's cancel does; then the test lets go of the worker too.
  const std::weak_ptr<TDHilo> cancelado = granja.destinos[0];
  granja.origen->EliminarFiles(granja.destinos[0]->GetId());
  granja.origen->AgregarEliminarDestino(granja.destinos[0]);
  granja.destinos.erase(granja.destinos.begin());
  // The read times out, its clean-up and the retry are planned; the source ends the worker.
  ASSERT_TRUE(Esperar([&] { return granja.origen->GetLEC() == platform::WAIT_TIMEOUT; }));
  EXPECT_TRUE(Esperar([&] { return cancelado.expired(); }));
  fallos.Liberar();

  ASSERT_TRUE(granja.EsperarFin());
  EXPECT_EQ(testing_support::CompararArboles(granja.RaizOrigen(), granja.RaizDestino(1)), "");
  EXPECT_TRUE(BuffersLiberados());
}

// A stick held while the source hands out ten small files of one folder writes them as one lot
// when it goes on. A write in the lot that fails, or never ends: the stick fails with that
// write's error or times out, naming that file; what the lot had closed before it (in the
// folder's order) is whole, nothing else of the lot is left under any name, the other stick ends
// verified, and every buffer is let go.
TEST_F(FallosCopiaTest, AFaultInTheMiddleOfALotOfWritesNamesItsFileAndLeavesNoPart) {
  const struct {
    const char* caso;
    bool colgar;
    platform::ErrorCode error;
  } casos[] = {
      {"the write fails: the files closed before it stay", false, platform::ERROR_CRC},
      {"the write hangs: nothing of the lot was closed", true, platform::WAIT_TIMEOUT},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    auto entorno = std::make_shared<testing_support::EntornoFallos>();
    Granja granja({512}, {{512}, {512}}, entorno);
    if (!granja.ok()) GTEST_SKIP() << granja.error();
    granja.entorno->TiempoError = 700;
    testing_support::FallosTransferencia fallos;
    const fs::path origen = granja.RaizOrigen();
    for (int i = 0; i < 10; ++i) {
      EscribirAzar(origen / "d" / ("f" + std::to_string(i) + ".bin"), 3000 + i, 40 + i);
    }
    const std::string sexto = granja.RaizDestino(1) + "/" + Temporal("d/f6.bin");
    if (c.colgar) {
      fallos.Colgar(sexto);
    } else {
      entorno->FallarTransferencia(sexto, 1, true, c.error);
    }
    auto& lote = *granja.destinos[1];
    ASSERT_TRUE(testing_support::Detener(lote));
    granja.Encolar();
    // The other stick done: every operation of the job is queued on the held one.
    ASSERT_TRUE(Esperar([&] { return granja.destinos[0]->GetEstado() == TEstado::Terminado; }));
    lote.Resume();

    ASSERT_TRUE(Esperar([&] { return lote.GetLEC() == c.error; }));
    ASSERT_TRUE(granja.EsperarFin());
    EXPECT_EQ(entorno->MayorLoteEscrito(), 10u);
    EXPECT_EQ(lote.GetInstantanea().Muestra.DNombre, u"d\\f6.bin");
    EXPECT_TRUE(granja.destinos[0]->GetInstantanea().Comprobacion.Verificado);
    fallos.Liberar();
    EXPECT_TRUE(BuffersLiberados());
    int quedan = 0;
    for (const auto& entrada : fs::directory_iterator(fs::path(granja.RaizDestino(1)) / "d")) {
      const std::string nombre = entrada.path().filename().string();
      ++quedan;
      EXPECT_NE(nombre, "f6.bin");
      ASSERT_TRUE(Existe(origen / "d" / nombre)) << nombre;
      EXPECT_EQ(testing_support::Leer(entrada.path()),
                testing_support::Leer(origen / "d" / nombre))
          << nombre;
    }
    if (c.colgar) {
      EXPECT_EQ(quedan, 0);
    }
  }
}

// The source reads ten small files of one folder as one lot. One of them that cannot be opened,
// fails its read, comes short or never answers fails the source naming that file; every file of
// the lot is then read on its own, so that one whose open keeps being refused holds no other
// back: the rest reach both sticks meanwhile. Once it can be read, everything ends identical and
// verified.
TEST_F(FallosCopiaTest, ASmallFileThatFailsInALotOfReadsHoldsNoOtherFileBack) {
  enum class Fallo { Abrir, Leer, Acortar, Colgar };
  const struct {
    const char* caso;
    Fallo fallo;
    platform::ErrorCode error;
  } casos[] = {
      {"its open is refused", Fallo::Abrir, platform::ERROR_ACCESS_DENIED},
      {"its read fails", Fallo::Leer, platform::ERROR_CRC},
      {"its read comes short", Fallo::Acortar, platform::ERROR_HANDLE_EOF},
      {"its read hangs", Fallo::Colgar, platform::WAIT_TIMEOUT},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    auto entorno = std::make_shared<testing_support::EntornoFallos>();
    Granja granja({512}, {{512}, {4096}}, entorno);
    if (!granja.ok()) GTEST_SKIP() << granja.error();
    granja.entorno->TiempoError = 700;
    granja.entorno->IntentosOrigen = 1000;  // given up only long after it is let through
    testing_support::FallosTransferencia fallos;
    const fs::path origen = granja.RaizOrigen();
    for (int i = 0; i < 10; ++i) {
      EscribirAzar(origen / "d" / ("f" + std::to_string(i) + ".bin"), 3000 + i, 60 + i);
    }
    const std::string cuarto = granja.RaizOrigen() + "/d/f3.bin";
    switch (c.fallo) {
      case Fallo::Abrir: entorno->FallarCreacion(cuarto, c.error); break;
      case Fallo::Leer: entorno->FallarTransferencia(cuarto, 1, false, c.error); break;
      case Fallo::Acortar: entorno->AcortarTransferencia(cuarto, 1, false, 1000); break;
      case Fallo::Colgar: fallos.Colgar(cuarto); break;
    }
    granja.Encolar();

    EXPECT_TRUE(Esperar([&] {
      const TInstantanea origen_ahora = granja.origen->GetInstantanea();
      return origen_ahora.LEC == c.error && origen_ahora.Muestra.ONombre == u"d\\f3.bin";
    }));
    if (c.fallo == Fallo::Abrir) {
      for (int i = 0; i < 10; ++i) {
        if (i == 3) continue;
        const std::string nombre = "f" + std::to_string(i) + ".bin";
        for (size_t d = 0; d < granja.destinos.size(); ++d) {
          const fs::path copia = fs::path(granja.RaizDestino(d)) / "d" / nombre;
          EXPECT_TRUE(Esperar([&] {
            return Existe(copia) &&
                   testing_support::Leer(copia) == testing_support::Leer(origen / "d" / nombre);
          })) << nombre << " on stick " << d;
        }
      }
      entorno->FallarCreacion("", 0);
    }
    fallos.Liberar();

    ASSERT_TRUE(granja.EsperarFin());
    for (size_t d = 0; d < granja.destinos.size(); ++d) {
      EXPECT_EQ(testing_support::CompararArboles(granja.RaizOrigen(), granja.RaizDestino(d)), "");
      EXPECT_TRUE(granja.destinos[d]->GetInstantanea().Comprobacion.Verificado) << d;
    }
    if (c.fallo != Fallo::Abrir) {
      // The failed read was one of a lot of ten.
      EXPECT_EQ(entorno->MayorLoteLeido(granja.RaizOrigen() + "/d/"), 10u);
    }
    EXPECT_TRUE(BuffersLiberados());
  }
}

// A source file that keeps failing is given up after its tries: every stick it was for takes
// it off its work and ends, holding every other file and nothing in its place, and names it with
// the last error; the source ends too, and no buffer is held.
TEST_F(FallosCopiaTest, AFileThatKeepsFailingIsGivenUpAndNamedOnEveryStick) {
  const struct {
    const char* caso;
    bool abrir;
    platform::ErrorCode error;
  } casos[] = {
      {"its open is refused", true, platform::ERROR_ACCESS_DENIED},
      {"its second block cannot be read", false, platform::ERROR_CRC},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    auto entorno = std::make_shared<testing_support::EntornoFallos>();
    Granja granja({512}, {{512}, {4096}}, entorno);
    if (!granja.ok()) GTEST_SKIP() << granja.error();
    granja.entorno->TiempoError = 300;
    const fs::path origen = granja.RaizOrigen();
    EscribirAzar(origen / "antes.bin", 5000, 1);
    EscribirAzar(origen / "d" / "ilegible.bin", (3 << 20) + 5, 2);
    EscribirAzar(origen / "d" / "despues.bin", 7000, 3);
    const std::string ilegible = granja.RaizOrigen() + "/d/ilegible.bin";
    if (c.abrir) {
      entorno->FallarCreacion(ilegible, c.error);
    } else {
      entorno->FallarTransferencia(ilegible, 2, false, c.error, /*cada_apertura=*/true);
    }
    granja.Encolar();

    ASSERT_TRUE(granja.EsperarFin());
    // While the source retries the file, a stick may show an error for a moment, which the wait
    // above takes for an end: wait for every stick's.
    EXPECT_TRUE(testing_support::Esperar([&] {
      for (const auto& destino : granja.destinos) {
        if (destino->GetEstado() != TEstado::Terminado) return false;
      }
      return true;
    }));
    fs::remove(origen / "d" / "ilegible.bin");
    for (size_t d = 0; d < granja.destinos.size(); ++d) {
      TDHilo& destino = *granja.destinos[d];
      EXPECT_EQ(destino.GetEstado(), TEstado::Terminado) << d;
      EXPECT_EQ(testing_support::CompararArboles(granja.RaizOrigen(), granja.RaizDestino(d)), "");
      const std::vector<TDHilo::TSinLeer> sin_leer = destino.TomarSinLeer();
      ASSERT_EQ(sin_leer.size(), 1u) << d;
      EXPECT_EQ(sin_leer[0].DNombre, u"d\\ilegible.bin");
      EXPECT_EQ(sin_leer[0].Error, c.error);
      EXPECT_TRUE(destino.TomarSinLeer().empty());
    }
    EXPECT_TRUE(BuffersLiberados());
  }
}

// The workers reach the system only through the environment they are given: a write that the
// environment fails on one of three sticks fails that stick with the write's own error, and the
// other two are copied whole.
TEST_F(FallosCopiaTest, AWriteFailedByTheEnvironmentFailsOnlyItsStick) {
  auto entorno = std::make_shared<testing_support::EntornoFallos>();
  Granja granja({512}, {{512}, {512}, {4096}}, entorno);
  if (!granja.ok()) GTEST_SKIP() << granja.error();
  const fs::path raiz = granja.RaizOrigen();
  EscribirAzar(raiz / "grande.bin", (5 << 20) + 3, 11);
  EscribirAzar(raiz / "otro.bin", 7000, 12);
  // The second block written to the middle stick's copy.
  entorno->FallarTransferencia(granja.RaizDestino(1) + "/" + Temporal("grande.bin"), 2, true,
                               platform::ERROR_CRC);
  granja.Encolar();

  ASSERT_TRUE(granja.EsperarFin());
  EXPECT_EQ(entorno->inyectados(), 1);
  EXPECT_EQ(granja.destinos[1]->GetLEC(), platform::ERROR_CRC);
  EXPECT_EQ(granja.destinos[1]->GetEstado(), TEstado::Fallido);
  for (size_t i : {0u, 2u}) {
    EXPECT_EQ(granja.destinos[i]->GetLEC(), 0u) << i;
    EXPECT_EQ(testing_support::CompararArboles(granja.RaizOrigen(), granja.RaizDestino(i)), "")
        << i;
  }
  EXPECT_TRUE(BuffersLiberados());
}

}  // namespace
