// What only the window has, beside the program's state: whether its settings panel is open, the
// colours the desktop's palette gives the device list and the memory bar, and its title.
#pragma once

#include <string>

#include "platform/color.h"

class TPrograma;

struct TEstadoVentana {
  bool PanelConfigurarVisible = false;
  // The list's highlight, background and text, and the window's background behind the memory
  // bar's text.
  platform::Color ColorResaltado = platform::Rgb(0, 120, 215);
  platform::Color ColorLista = platform::Rgb(255, 255, 255);
  platform::Color ColorTexto = platform::Rgb(0, 0, 0);
  platform::Color ColorVentana = platform::Rgb(240, 240, 240);
};

// The program's name, and once a source is chosen the drive it reads from.
std::u16string TituloVentana(const TPrograma& programa);
