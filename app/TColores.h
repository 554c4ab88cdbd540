// The three colours of the bars, as the settings file keeps them: a source's, a destination's and
// a drive in error. The settings panel's colour boxes change them and the window paints with
// them; the core only reads and saves them. Atomic so that the colour boxes can hold them; all
// of it is used on the main thread.
#pragma once

#include <atomic>

#include "platform/color.h"

struct TColores {
  std::atomic<platform::Color> ColorOrigen{platform::Rgb(255, 160, 128)};
  std::atomic<platform::Color> ColorDestino{platform::Rgb(0, 210, 210)};
  std::atomic<platform::Color> ColorError{platform::Rgb(210, 0, 210)};
};
