#include "cli/Seguido.h"

#include "platform/locale.h"

std::string NombreUnidad(const THRec& rec) {
  return platform::ToUtf8(rec.Nombre + u" (" + rec.Letra + u")");
}
