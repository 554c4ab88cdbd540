#include "cli/Seguido.h"

#include "platform/locale.h"

const char* ResultadoJson(const TSeguido& seguido) {
  switch (seguido.Resultado) {
    case TResultado::Terminado:
      return seguido.Foto.Comprobacion.Verificado ? "verified" : "done";
    case TResultado::ConOmisiones:
      return "done_with_omissions";
    case TResultado::Fallido:
      return "failed";
    case TResultado::Quitado:
      return "removed";
    case TResultado::Cancelado:
      return "cancelled";
    case TResultado::EnCurso:
      break;
  }
  return "unfinished";
}

std::u16string ResultadoTexto(TResultado resultado) {
  switch (resultado) {
    case TResultado::Terminado:
      return u"terminado";
    case TResultado::ConOmisiones:
      return u"terminado con omitidos";
    case TResultado::Fallido:
      return u"fallido";
    case TResultado::Quitado:
      return u"quitado";
    case TResultado::Cancelado:
      return u"cancelado";
    case TResultado::EnCurso:
      break;
  }
  return u"sin terminar";
}

std::string NombreUnidad(const THRec& rec) {
  return platform::ToUtf8(rec.Nombre + u" (" + rec.Letra + u")");
}
