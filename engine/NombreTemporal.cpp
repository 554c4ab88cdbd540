/*
 * Builds and recognises the hidden names that unfinished copies carry, both from the same prefix.
 */
#include "engine/NombreTemporal.h"

#include <cstdint>
#include <cstdio>

namespace {

const std::u16string kPrefijo = u".orsanta~";

// FNV-1a of the path's UTF-16 units, as 16 lower-case hex digits.
std::u16string Huella(const std::u16string& ruta) {
  std::uint64_t h = 14695981039346656037ull;
  for (char16_t u : ruta) {
    h ^= u;
    h *= 1099511628211ull;
  }
  // Sixteen digits and the terminator snprintf adds.
  char texto[17];
  std::snprintf(texto, sizeof texto, "%016llx", static_cast<unsigned long long>(h));
  return std::u16string(texto, texto + 16);
}

}  // namespace

std::u16string NombreTemporal(const std::u16string& DNombre) {
  const std::size_t corte = DNombre.rfind(u'\\') + 1;  // 0 when it has no folder
  // For a\b.txt this is a\, the prefix and 16 digits; the hash covers the folder too.
  return DNombre.substr(0, corte) + kPrefijo + Huella(DNombre);
}

bool EsNombreTemporal(const std::u16string& nombre) {
  const std::size_t corte = nombre.rfind(u'\\') + 1;
  // A name shorter than the prefix compares unequal.
  return nombre.compare(corte, kPrefijo.size(), kPrefijo) == 0;
}
