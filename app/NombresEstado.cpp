#include "app/NombresEstado.h"

#include "app/Idioma.h"

const char* EstadoJson(TEstado estado) {
  switch (estado) {
    case TEstado::Reposo:
      return "idle";
    case TEstado::EnCola:
      return "queued";
    case TEstado::Escribiendo:
      return "writing";
    case TEstado::Sincronizando:
      return "syncing";
    case TEstado::Verificando:
      return "verifying";
    case TEstado::Terminado:
      return "done";
    case TEstado::Fallido:
      return "failed";
    case TEstado::Quitado:
      return "removed";
  }
  return "unknown";
}

std::u16string EstadoTexto(TEstado estado, bool es_origen) {
  switch (estado) {
    case TEstado::Reposo:
      return Tr(u"en reposo");
    case TEstado::EnCola:
      return Tr(u"en cola");
    case TEstado::Escribiendo:
      return es_origen ? Tr(u"leyendo") : Tr(u"escribiendo");
    case TEstado::Sincronizando:
      return Tr(u"sincronizando");
    case TEstado::Verificando:
      return Tr(u"verificando");
    case TEstado::Terminado:
      return Tr(u"terminado");
    case TEstado::Fallido:
      return Tr(u"fallido");
    case TEstado::Quitado:
      return Tr(u"quitado");
  }
  return Tr(u"desconocido");
}

TResultado ResultadoDe(const TInstantanea& foto, bool con_omisiones) {
  switch (foto.Estado) {
    case TEstado::Reposo:
      if (foto.DFin != 0) break;
      [[fallthrough]];
    case TEstado::Terminado:
      if (con_omisiones) return TResultado::ConOmisiones;
      return foto.Comprobacion.Verificado ? TResultado::Verificado : TResultado::Terminado;
    case TEstado::Fallido:
      return TResultado::Fallido;
    case TEstado::Quitado:
      return TResultado::Quitado;
    default:
      break;
  }
  return TResultado::EnCurso;
}

bool Completo(TResultado resultado) {
  return resultado == TResultado::Verificado || resultado == TResultado::Terminado;
}

const char* ResultadoJson(TResultado resultado) {
  switch (resultado) {
    case TResultado::Verificado:
      return "verified";
    case TResultado::Terminado:
      return "done";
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
    case TResultado::Verificado:
      return Tr(u"verificado");
    case TResultado::Terminado:
      return Tr(u"terminado");
    case TResultado::ConOmisiones:
      return Tr(u"terminado con omitidos");
    case TResultado::Fallido:
      return Tr(u"fallido");
    case TResultado::Quitado:
      return Tr(u"quitado");
    case TResultado::Cancelado:
      return Tr(u"cancelado");
    case TResultado::EnCurso:
      break;
  }
  return Tr(u"sin terminar");
}
