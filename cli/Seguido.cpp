#include "cli/Seguido.h"

#include "app/UnidadEnAviso.h"
#include "platform/locale.h"

std::string NombreUnidad(const THRec& rec) {
  return platform::ToUtf8(NombreMostrado(rec) + u" (" + rec.Letra + u")");
}
