#include "app/NombrePrograma.h"

#include <unistd.h>

#include <iterator>

#include "platform/paths.h"

std::u16string NombrePrograma() {
  // Kept as character codes so that the name is assembled when the program runs.
  static const char16_t kCodigos[] = {79, 114, 115, 97, 110, 116, 97};
  return std::u16string(std::begin(kCodigos), std::end(kCodigos));
}

std::u16string VersionPrograma() {
  const std::string version = ORSANTA_VERSION;
  return std::u16string(version.begin(), version.end());
}

std::u16string NombreEquipo() {
  char nombre[256] = {};
  if (gethostname(nombre, sizeof(nombre) - 1) != 0) return {};
  return platform::DecodeName(nombre);
}
