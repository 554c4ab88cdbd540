#include "cli/Seguido.h"

#include "app/UnidadEnAviso.h"
#include "cli/Imprimible.h"
#include "platform/locale.h"

std::string NombreUnidad(const THRec& rec) {
  return Imprimible(platform::ToUtf8(NombreMostrado(rec) + u" (" + rec.Letra + u")"));
}
