#include "gui/EstadoVentana.h"

#include "app/Idioma.h"
#include "app/NombrePrograma.h"
#include "app/TPrograma.h"
#include "app/UnidadEnAviso.h"

std::u16string TituloVentana(const TPrograma& programa) {
  if (!programa.OCopia) return NombrePrograma();
  return TrFormato(u"%1 leyendo desde [%2]",
                   {NombrePrograma(), NombreMostrado(programa.OCopia->GetAppRec())});
}
