// A worker's line of the status page in each state the device list knows.
#include <gtest/gtest.h>

#include <functional>

#include "app/LineaDispositivo.h"
#include "engine/TDHilo.h"
#include "platform/locale.h"
#include "tests/support/hilos_prueba.h"
#include "web/PaginaWeb.h"

namespace {

using testing_support::Esperar;
using testing_support::HilosPrueba;

class WebStrTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetLocaleForTests(platform::LocaleFormat{}); }
  void TearDown() override { platform::ResetLocale(); }

  std::shared_ptr<TEntorno> entorno = std::make_shared<TEntorno>();
  HilosPrueba hilos{entorno};
};

TEST_F(WebStrTest, LineByState) {
  const std::u16string kTiempo = u"(Se ha agotado el tiempo de espera de la operaci\u00f3n)";
  const struct {
    const char* caso;
    std::function<std::shared_ptr<TDHilo>(HilosPrueba&)> hacer;
    std::u16string esperado;  // followed by the speed text where `con_velocidad`
    bool con_velocidad;
  } casos[] = {
      {"a source without work has no percentage",
       [](HilosPrueba& h) {
         auto hilo = h.Origen({u"FUENTE", u"D", 1, 512, 4096});
         hilo->AddDFin(0);
         Esperar([&] { return hilo->GetCapacidad().Valida; });
         return hilo;
       },
       u"FUENTE (D)  Libre 0.00 Byte", false},
      {"a quarter done shows 25 % and the speed",
       [](HilosPrueba& h) {
         auto hilo = h.ConProgreso({u"STICK", u"E", 2, 512, 4096}, 4000, 1000);
         // The shortfall is worked out again, now that the progress is in.
         hilo->AddDFin(0);
         Esperar([&] { return TextoCapacidad(hilo->GetCapacidad()) == u" Faltan 2.93 Kb"; });
         return hilo;
       },
       u"STICK (E)  Faltan 2.93 Kb 25% ", true},
      {"an error without work left shows no error",
       [](HilosPrueba& h) { return h.EnError({u"VACIO", u"F", 3, 512, 4096}, u"a.bin"); },
       u"VACIO (F)  Libre 0.00 Byte", false},
      // ...and, since it gets no more of its queue, no shortfall for work it will never write.
      {"an error with work left says the drive failed, and why, once",
       [](HilosPrueba& h) {
         auto hilo = h.EnError({u"MALO", u"G", 4, 512, 4096}, u"b.bin", 8000);
         Esperar([&] {
           return hilo->GetDFin() == 8000 &&
                  TextoCapacidad(hilo->GetCapacidad()) == u" Libre 0.00 Byte";
         });
         return hilo;
       },
       u"MALO (G)  Libre 0.00 Byte 0% Fallido: " + kTiempo, false},
  };
  // The first case makes the source of the destinations that follow.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    auto hilo = c.hacer(hilos);
    ASSERT_TRUE(Esperar([&] { return hilo->GetCapacidad().Valida; }));
    hilo->OnTime();  // the speed text, or the error text while in error
    std::u16string esperado = c.esperado;
    if (c.con_velocidad) {
      ASSERT_FALSE(TextoVelocidad(hilo->GetVelocidad()).empty());
      esperado += TextoVelocidad(hilo->GetVelocidad());
    }
    EXPECT_EQ(platform::ToUtf8(GetWebStr(hilo->GetInstantanea())), platform::ToUtf8(esperado));
  }
}

// Sticks of one label are told apart by where they are mounted and which port they are in; the
// system's own volume says what it is.
TEST(NombreConMontajeTest, NamesTheMountThePortAndTheSystemVolume) {
  const struct {
    std::string montaje;
    std::u16string esperado;
    std::string puerto = {};
    std::u16string nombre_puerto = {};
  } casos[] = {
      {"", u"UNO (E)"},
      {"/media/kiosk/UNO", u"UNO (E) en /media/kiosk/UNO"},
      {"/media/kiosk/UNO 2", u"UNO (E) en /media/kiosk/UNO 2"},
      {"/", u"UNO (E) en / (sistema)"},
      {"/media/kiosk/UNO", u"UNO (E) en /media/kiosk/UNO [pci-0000:00:14.0-usb2-1.4]",
       "pci-0000:00:14.0-usb2-1.4"},
      {"/media/kiosk/UNO", u"Puerto 7: UNO (E) en /media/kiosk/UNO", "pci-0000:00:14.0-usb2-1.4",
       u"Puerto 7"},
  };
  for (const auto& c : casos) {
    THRec rec{u"UNO", u"E", 1, 512, 4096, c.montaje};
    rec.Puerto = c.puerto;
    rec.NombrePuerto = c.nombre_puerto;
    EXPECT_EQ(platform::ToUtf8(NombreConMontaje(rec)), platform::ToUtf8(c.esperado));
  }
}

}  // namespace
