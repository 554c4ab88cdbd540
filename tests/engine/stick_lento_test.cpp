// A slow stick that is healthy is never failed by the program's own wait. Many small files leave
// it seconds of buffered data to take, and a transfer it is given then waits behind that data
// longer than the answer time; the wait runs out only once the stick's device has shown no
// progress for a whole answer time. A stick that truly stops still fails.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "platform/errors.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/esperar.h"
#include "tests/support/fallos_transferencia.h"
#include "tests/support/granja.h"
#include "tests/support/limite_escritura.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Granja;

constexpr std::uint64_t kStickLento = 5'000'000;  // bytes a second
constexpr std::uint32_t kRespuestaMs = 2000;

// Two sticks of 5 MB/s, xfs and ext4, and a source of many small files (about 20 MB in all, in
// folder "a") and then a few big ones (folder "b"), with an answer time of 2 s: at that speed
// the small files alone are four seconds of writing.
class StickLentoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    granja_.emplace(Granja::Volumen{512},
                    std::vector<Granja::Volumen>{{512, 256LL << 20, "xfs"}, {512}});
    if (!granja_->ok()) GTEST_SKIP() << granja_->error();
    for (std::size_t i = 0; i < granja_->destinos.size(); ++i) {
      limites_.push_back(std::make_unique<testing_support::LimiteEscritura>(
          granja_->VolumenDestino(i).device(), kStickLento));
      if (!limites_.back()->Activo())
        GTEST_SKIP() << "no blkio write throttling on this machine: no stick can be slowed";
    }
    granja_->entorno->TiempoError = kRespuestaMs;
    const fs::path origen = granja_->RaizOrigen();
    for (int i = 0; i < 400; ++i) {
      testing_support::EscribirAzar(origen / "a" / ("p" + std::to_string(i) + ".bin"),
                                    48000 + 37 * i, i);
    }
    for (int i = 0; i < 3; ++i) {
      testing_support::EscribirAzar(origen / "b" / ("g" + std::to_string(i) + ".bin"),
                                    (3LL << 20) + 4099 * i, 1000 + i);
    }
  }

  Granja& granja() { return *granja_; }

 private:
  std::optional<Granja> granja_;
  std::vector<std::unique_ptr<testing_support::LimiteEscritura>> limites_;
};

TEST_F(StickLentoTest, SlowSticksBehindTheirBufferedSmallFilesEndVerified) {
  granja().Encolar();
  ASSERT_TRUE(granja().EsperarFin(std::chrono::seconds(180)));
  for (std::size_t i = 0; i < granja().destinos.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "xfs" : "ext4");
    const auto& destino = *granja().destinos[i];
    ASSERT_TRUE(testing_support::Esperar(
        [&] { return destino.GetEstado() == TEstado::Terminado || destino.GetLEC() != 0; },
        std::chrono::seconds(60)));
    const TInstantanea foto = destino.GetInstantanea();
    EXPECT_EQ(foto.LEC, 0u);
    EXPECT_TRUE(foto.Comprobacion.Verificado);
    EXPECT_EQ(testing_support::CompararArboles(granja().RaizOrigen(), granja().RaizDestino(i)),
              "");
  }
}

// The ext4 stick stops answering once its small files are given: while the kernel still writes
// them back its device moves, and then nothing does; the stick fails, the other ends verified.
TEST_F(StickLentoTest, AStickThatStopsBehindItsBufferedFilesStillFails) {
  testing_support::FallosTransferencia fallos;
  fallos.Colgar(granja().RaizDestino(1) + "/b/");
  granja().Encolar();
  const auto& colgado = *granja().destinos[1];
  EXPECT_TRUE(testing_support::Esperar([&] { return colgado.GetLEC() == platform::WAIT_TIMEOUT; },
                                       std::chrono::seconds(60)));
  fallos.Liberar();
  ASSERT_TRUE(granja().EsperarFin(std::chrono::seconds(180)));
  const auto& sano = *granja().destinos[0];
  ASSERT_TRUE(testing_support::Esperar(
      [&] { return sano.GetEstado() == TEstado::Terminado || sano.GetLEC() != 0; },
      std::chrono::seconds(60)));
  EXPECT_EQ(sano.GetLEC(), 0u);
  EXPECT_TRUE(sano.GetInstantanea().Comprobacion.Verificado);
}

// The count a device shows, as the test sets it: moving (one more sector at every look) or
// still.
class ProgresoDePrueba final : public platform::EnvWrapper {
 public:
  ProgresoDePrueba() : platform::EnvWrapper(platform::DefaultEnv()) {}
  void Mover(bool mover) { mover_ = mover; }
  bool DeviceProgress(const std::string&, std::uint64_t* sectors) override {
    *sectors = mover_.load() ? ++cuenta_ : cuenta_.load();
    return true;
  }

 private:
  std::atomic<bool> mover_{true};
  std::atomic<std::uint64_t> cuenta_{0};
};

// A transfer held while the stick's device moves is waited for however long that lasts; once
// the device stops, the stick fails with the time-out, and the other one ends verified.
TEST(EsperaConProgreso, AHeldTransferIsWaitedForWhileTheDeviceMovesAndFailsOnceItStops) {
  auto entorno = std::make_shared<ProgresoDePrueba>();
  Granja granja({512}, {{512}, {512}}, entorno);
  if (!granja.ok()) GTEST_SKIP() << granja.error();
  granja.entorno->TiempoError = 500;
  testing_support::FallosTransferencia fallos;
  testing_support::EscribirAzar(fs::path(granja.RaizOrigen()) / "a.bin", (6 << 20) + 5, 8);
  fallos.Colgar(granja.RaizDestino(1));
  granja.Encolar();

  auto& colgado = *granja.destinos[1];
  ASSERT_TRUE(testing_support::Esperar([&] { return fallos.colgadas() == 1; }));
  // Six answer times of a device that moves.
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  EXPECT_EQ(colgado.GetLEC(), 0u);
  entorno->Mover(false);
  EXPECT_TRUE(
      testing_support::Esperar([&] { return colgado.GetLEC() == platform::WAIT_TIMEOUT; }));
  fallos.Liberar();
  ASSERT_TRUE(granja.EsperarFin());
  EXPECT_TRUE(granja.destinos[0]->GetInstantanea().Comprobacion.Verificado);
  EXPECT_EQ(testing_support::CompararArboles(granja.RaizOrigen(), granja.RaizDestino(0)), "");
}

}  // namespace
