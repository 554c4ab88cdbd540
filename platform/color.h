// A colour as the settings file stores it: red in the low byte, then green, then blue.
#pragma once

#include <cstdint>

namespace platform {

using Color = std::uint32_t;
constexpr Color Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

}  // namespace platform
