// Legible text on any colour, and a colour of its own for every state of a row.
#include <gtest/gtest.h>

#include <set>

#include "gui/Contraste.h"
#include "gui/PintarDispositivo.h"

namespace {

TEST(ContrasteTest, LegibleTextKeepsTheContrastOnAnyColour) {
  EXPECT_NEAR(Contraste(platform::Rgb(0, 0, 0), platform::Rgb(255, 255, 255)), 21.0, 1e-9);
  EXPECT_NEAR(Contraste(platform::Rgb(247, 255, 255), platform::Rgb(0, 210, 210)), 1.86, 0.01);
  for (unsigned r = 0; r < 256; r += 15)
    for (unsigned g = 0; g < 256; g += 15)
      for (unsigned b = 0; b < 256; b += 15) {
        const platform::Color fondo = platform::Rgb(r, g, b);
        EXPECT_GE(Contraste(fondo, LetraLegible(fondo, platform::Rgb(247, 255, 255))),
                  kContrasteMinimo);
      }
  // A preferred colour that reads is kept.
  EXPECT_EQ(LetraLegible(platform::Rgb(255, 255, 255), platform::Rgb(200, 0, 0)),
            platform::Rgb(200, 0, 0));
}

TEST(ContrasteTest, EveryStateHasItsOwnColour) {
  std::set<platform::Color> colores;
  for (int i = 0; i < kNumEstadosFila; ++i)
    colores.insert(ColorEstado(static_cast<TEstadoFila>(i)));
  EXPECT_EQ(colores.size(), static_cast<std::size_t>(kNumEstadosFila));
}

}  // namespace
