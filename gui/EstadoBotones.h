// The toolbar's buttons as the program's state shows them: each one's image, hint and whether
// it can be pressed.
#pragma once

#include <array>
#include <string>

#include "app/TPrograma.h"
#include "gui/EstadoVentana.h"

// The ten toolbar buttons, left to right.
enum TBotonId {
  ToolButtonContinuarDetener,
  ToolButtonAbrirGuardar,
  ToolButtonPriorizar,
  ToolButtonCancelar,
  ToolButtonActualizar,
  ToolButtonSumarRestar,
  ToolButtonListar,
  ToolButtonVerificar,
  ToolButtonAjusteProgreso,
  ToolButtonLote,
  kNumBotones
};

struct TBoton {
  int ImageIndex = 0;  // ImagenHerramienta
  std::u16string Hint;
  bool Enabled = true;
};

// While a long command runs, no button can be pressed.
std::array<TBoton, kNumBotones> EstadoBotones(const TPrograma& programa,
                                              const TEstadoVentana& ventana);
