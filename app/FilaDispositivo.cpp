/*
 * Derives what a device row shows, and the summary over the rows, from TFila values without
 * changing them. EstadoFila folds the worker's state, its error, the stop flag, the eject flag and
 * the omitted count into one TEstadoFila. The words, the percentage, the speed and the totals of
 * Resumir start from that result, so they agree on a row's state. TextoResumen then words the
 * TResumen that Resumir filled.
 */
#include "app/FilaDispositivo.h"

#include <algorithm>

#include "app/Idioma.h"
#include "app/LineaDispositivo.h"
#include "app/TallaStr.h"
#include "platform/locale.h"

// The order of the tests sets the priority: ejected hides pulled, and pulled hides an error. A
// nonzero LEC makes the row failed even while the worker's state is still Escribiendo. Detenido
// replaces just the four working states, so a finished row keeps its ending.
TEstadoFila EstadoFila(const TFila& fila) {
  const TEstado estado = fila.Foto.Estado;
  if (fila.Expulsada) return TEstadoFila::Expulsado;
  if (estado == TEstado::Quitado) return TEstadoFila::Quitado;
  if (fila.Foto.LEC != 0 || estado == TEstado::Fallido) return TEstadoFila::Fallido;
  switch (estado) {
    case TEstado::EnCola:
      return fila.Detenido ? TEstadoFila::Detenido : TEstadoFila::EnCola;
    case TEstado::Escribiendo:
      return fila.Detenido ? TEstadoFila::Detenido : TEstadoFila::Escribiendo;
    case TEstado::Sincronizando:
      return fila.Detenido ? TEstadoFila::Detenido : TEstadoFila::Sincronizando;
    case TEstado::Verificando:
      return fila.Detenido ? TEstadoFila::Detenido : TEstadoFila::Verificando;
    case TEstado::Terminado:
      return fila.Omitidos > 0 ? TEstadoFila::ConOmisiones : TEstadoFila::Terminado;
    default:
      // A job that left out everything it had for the stick ends without writing.
      return fila.Omitidos > 0 ? TEstadoFila::ConOmisiones : TEstadoFila::Reposo;
  }
}

std::u16string PalabraEstado(TEstadoFila estado, bool es_origen, bool verificado) {
  switch (estado) {
    case TEstadoFila::Reposo:
      return Tr(u"Sin trabajo");
    case TEstadoFila::EnCola:
      return Tr(u"En cola");
    case TEstadoFila::Escribiendo:
      return es_origen ? Tr(u"Leyendo") : Tr(u"Escribiendo");
    case TEstadoFila::Sincronizando:
      return Tr(u"Sincronizando...");
    case TEstadoFila::Verificando:
      return Tr(u"Verificando");
    case TEstadoFila::Terminado:
      if (es_origen) return Tr(u"Terminado");
      return verificado ? Tr(u"Verificado: puede retirarse")
                        : Tr(u"Terminado: puede retirarse");
    case TEstadoFila::Fallido:
      return Tr(u"Fallido");
    case TEstadoFila::Quitado:
      return Tr(u"Quitado");
    case TEstadoFila::Detenido:
      return Tr(u"Detenido");
    case TEstadoFila::ConOmisiones:
      return Tr(u"Terminado con omitidos");
    case TEstadoFila::Expulsado:
      return Tr(u"Expulsado: puede retirarse");
  }
  // Every case above returns, so this is reached only by a value outside those listed.
  return {};
}

std::u16string PalabraFila(const TFila& fila) {
  const TEstadoFila estado = EstadoFila(fila);
  if (estado != TEstadoFila::ConOmisiones)
    return PalabraEstado(estado, fila.Foto.EsOrigen, fila.Foto.Comprobacion.Verificado);
  // EstadoFila gives ConOmisiones only when Omitidos is above 0, so the plural starts at 2.
  return TrFormato(
      fila.Omitidos == 1 ? u"Terminado con %1 omitido" : u"Terminado con %1 omitidos",
      {EnteroStr(fila.Omitidos)});
}

// Detenido counts as active because a stopped row still has work left.
bool Activo(TEstadoFila estado) {
  return estado == TEstadoFila::EnCola || estado == TEstadoFila::Escribiendo ||
         estado == TEstadoFila::Sincronizando || estado == TEstadoFila::Verificando ||
         estado == TEstadoFila::Detenido;
}

int PorcentajeTrabajo(const TFila& fila) {
  // A stick checked against its manifest has a read-back and no job.
  const TComprobacionFoto& comprobacion = fila.Foto.Comprobacion;
  // Uses the read-back's own progress: Pos 50 of Fin 200 gives 25. A stopped verification has the
  // state Detenido, so it falls through to the job's figures.
  if (EstadoFila(fila) == TEstadoFila::Verificando && comprobacion.Fin > 0) {
    return static_cast<int>(
        std::clamp<std::int64_t>(comprobacion.Pos * 100 / comprobacion.Fin, 0, 100));
  }
  // -1 means there is no job to measure; it also keeps the division below from a zero total.
  // LineaFila then ends the line after the capacity.
  if (fila.TrabajoFin <= 0) return -1;
  // Sector rounding can take the position past the total.
  return static_cast<int>(std::clamp<std::int64_t>(fila.TrabajoPos * 100 / fila.TrabajoFin, 0, 100));
}

std::u16string LineaFila(const TFila& fila) {
  const TInstantanea& foto = fila.Foto;
  std::u16string linea = NombreConMontaje(foto.HRec) + u" " + TextoCapacidad(foto.Capacidad);
  const int porcentaje = PorcentajeTrabajo(fila);
  if (porcentaje < 0) return linea;
  linea += u" " + EnteroStr(porcentaje) + u"% ";
  const TEstadoFila estado = EstadoFila(fila);
  // A speed measured before the copy stopped or ended would be stale at once.
  if (estado == TEstadoFila::Fallido ||
      ((estado == TEstadoFila::Escribiendo || estado == TEstadoFila::Sincronizando ||
        estado == TEstadoFila::Verificando) &&
       foto.Velocidad.Error == 0)) {
    linea += TextoVelocidad(foto.Velocidad);
  }
  return linea;
}

TResumen Resumir(const std::vector<TFila>& filas) {
  TResumen resumen;
  bool termina_conocida = true;
  for (const TFila& fila : filas) {
    // The source and rows without a job are left out of every total, including a stick that only
    // has a read-back.
    if (fila.Foto.EsOrigen || fila.TrabajoFin <= 0) continue;
    ++resumen.Memorias;
    const TEstadoFila estado = EstadoFila(fila);
    if (fila.Detenido) resumen.Detenida = true;
    if (estado == TEstadoFila::Terminado || estado == TEstadoFila::ConOmisiones) ++resumen.Terminadas;
    if (estado == TEstadoFila::ConOmisiones) ++resumen.ConOmisiones;
    // A pulled stick counts as failed, so it adds to the sum that TextoResumen compares with
    // Memorias.
    if (estado == TEstadoFila::Fallido || estado == TEstadoFila::Quitado) ++resumen.Fallidas;
    if (!Activo(estado)) continue;
    // The largest remainder, not the sum: rows with 3 and 5 bytes left give 5. The inner max
    // covers a position past the total.
    resumen.Quedan = std::max(resumen.Quedan, std::max<std::int64_t>(0, fila.TrabajoFin - fila.TrabajoPos));
    if (estado == TEstadoFila::Escribiendo && fila.Foto.Velocidad.BytesSegundo > 0) {
      resumen.Termina = std::max(resumen.Termina, fila.Foto.Velocidad.Termina);
    } else {
      // One active row that is not writing at a known speed makes the finish time of the whole
      // round unknown.
      termina_conocida = false;
    }
  }
  if (!termina_conocida || resumen.Detenida) resumen.Termina = 0;
  return resumen;
}

namespace {

// Zero takes the plural, as in "0 fallidas". Both words arrive already translated.
std::u16string Cuenta(int n, const std::u16string& singular, const std::u16string& plural) {
  return EnteroStr(n) + u" " + (n == 1 ? singular : plural);
}

}  // namespace

std::u16string TextoResumen(const TResumen& resumen) {
  if (resumen.Memorias == 0) return Tr(u"Sin copia en curso.");
  std::u16string texto =
      Tr(u"Copia: ") + Cuenta(resumen.Memorias, Tr(u"memoria"), Tr(u"memorias")) + u", " +
      Cuenta(resumen.Terminadas, Tr(u"terminada"), Tr(u"terminadas")) + u", " +
      Cuenta(resumen.Fallidas, Tr(u"fallida"), Tr(u"fallidas")) +
      (resumen.ConOmisiones > 0
           ? u", " + TrFormato(u"%1 con omitidos", {EnteroStr(resumen.ConOmisiones)})
           : u"") +
      u".";
  // ConOmisiones is already within Terminadas and is not added again: 2 ended and 1 failed close a
  // round of 3.
  if (resumen.Terminadas + resumen.Fallidas == resumen.Memorias) {
    return texto + Tr(u" Terminada.");
  }
  texto += TrFormato(u" Quedan %1 en la más lenta.", {TallaStr(resumen.Quedan)});
  if (resumen.Detenida) return texto + Tr(u" Detenida.");
  // Resumir leaves Termina at 0 when no finish time can be given, and the clause is dropped.
  if (resumen.Termina > 0)
    texto += TrFormato(u" Termina %1.", {platform::FormatLongTime(resumen.Termina)});
  return texto;
}
