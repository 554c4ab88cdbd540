// The check of sticks already written: each is read back against the manifest its copy left at
// its root, and nothing is copied.
#include "app/ArchivoDeUnidad.h"
#include "app/Idioma.h"
#include "app/Ocupado.h"
#include "app/TallaStr.h"
#include "app/TPrograma.h"
#include "app/UnidadEnAviso.h"
#include "engine/Manifiesto.h"
#include "platform/paths.h"

namespace {

// Why a stick's manifest, read with the outcome `leido`, cannot be used, or "" with its files in
// *archivos.
TMotivo ManifiestoDe(const THRec& unidad, platform::ReadOutcome leido, const std::string& bytes,
                     std::vector<TRecibido>* archivos) {
  const TValorMotivo nombre = ValorUnidad(unidad);
  switch (leido) {
    case platform::ReadOutcome::kRead:
      break;
    case platform::ReadOutcome::kMissing:
      return TMotivo(u"%1 no tiene manifiesto (%2); no se verifica.",
                     {nombre, kNombreManifiesto});
    case platform::ReadOutcome::kNotRegular:
      return TMotivo(u"El manifiesto de %1 no es un archivo normal; no se verifica.", {nombre});
    case platform::ReadOutcome::kTooLarge:
      return TMotivo(u"El manifiesto de %1 es demasiado grande; no se verifica.", {nombre});
    case platform::ReadOutcome::kFailed:
      return TMotivo(u"El manifiesto de %1 no se puede leer; no se verifica.", {nombre});
  }
  // Only a manifest that was read whole gets this far; every other outcome has returned its
  // motive, leaving *archivos as it was.
  TManifiestoLeido manifiesto = LeerManifiesto(bytes);
  // One bad line refuses the whole list: with 1 invalid line out of 200 the motive names both
  // counts and the 199 good entries are not used, so a damaged manifest cannot pass for a shorter
  // one.
  if (manifiesto.Malas != 0) {
    return TMotivo(u"El manifiesto de %1 tiene %2 de %3 líneas no válidas; no se verifica.",
                   {nombre, EnteroStr(static_cast<std::int64_t>(manifiesto.Malas)),
                    EnteroStr(static_cast<std::int64_t>(manifiesto.Lineas))});
  }
  if (manifiesto.Archivos.empty())
    return TMotivo(u"El manifiesto de %1 no lista ningún archivo; no se verifica.", {nombre});
  *archivos = std::move(manifiesto.Archivos);
  // The empty motive is the sign of success that Verificar tests with Vacio().
  return {};
}

}  // namespace

// Works in two passes over the sticks, first starting the reads, then collecting them in the same
// order. Each entry of elegidos ends up in exactly one list, Empezados or Rechazados with its
// motive.
TResultadoComprobacion TPrograma::Verificar(const TUnidades& elegidos) {
  const std::shared_ptr<platform::Drives> tabla = Entorno->Env->CurrentDrives();
  std::string nombre;
  platform::EncodeName(kNombreManifiesto, &nombre);
  // Every manifest is asked for before any is waited for: sticks that do not answer cost the
  // time-out once, not once each.
  std::vector<THRec> unidades;
  std::vector<TEnCurso<TLecturaUnidad>> lecturas;
  for (const std::shared_ptr<TDHilo>& hilo : elegidos) {
    // One entry per stick goes into both vectors, the source included, so that index i means the
    // same stick in the second pass. The source's null TEnCurso starts no read and only holds its
    // place.
    unidades.push_back(hilo->GetAppRec());
    lecturas.push_back(hilo == OCopia ? TEnCurso<TLecturaUnidad>(nullptr)
                                      : LanzarLecturaDeUnidad(tabla, unidades.back(), nombre));
  }
  // A point in time, not a duration. With TiempoError at 15000, a first stick that uses up the 15
  // s leaves no further wait for the second, yet TEnCurso::Esperar still hands over a result that
  // is ready by then.
  const auto hasta =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(Entorno->TiempoError.load());
  TResultadoComprobacion resultado;
  for (std::size_t i = 0; i < elegidos.size(); ++i) {
    const std::shared_ptr<TDHilo>& hilo = elegidos[i];
    const THRec& unidad = unidades[i];
    if (hilo == OCopia) {
      resultado.Rechazados.push_back(
          {hilo, TMotivo(u"%1 es el origen de la copia; no se verifica.",
                         {ValorUnidad(unidad)})});
      continue;
    }
    std::string bytes;
    const platform::ReadOutcome leido = EsperarLectura(lecturas[i], hasta, &bytes);
    std::vector<TRecibido> archivos;
    const TMotivo motivo = ManifiestoDe(unidad, leido, bytes, &archivos);
    if (!motivo.Vacio()) {
      resultado.Rechazados.push_back({hilo, motivo});
    } else if (hilo->ComprobarManifiesto(std::move(archivos))) {
      resultado.Empezados.push_back(hilo);
    } else {
      // The worker's own answer decides here; its state is not looked at beforehand.
      resultado.Rechazados.push_back(
          {hilo, TMotivo(u"%1 está copiando o en error; no se verifica hasta que termine.",
                         {ValorUnidad(unidad)})});
    }
  }
  return resultado;
}

void TPrograma::ToolButtonVerificarClick() {
  {
    // The inner block ends this object's life before MostrarAvisos is called.
    const TBarraOcupada ocupado(*this);
    TUnidades elegidos;
    for (const auto& hilo : Seleccionados()) {
      // Rows with ID 0 are passed over without a notice.
      if (hilo->GetAppRec().ID != 0) elegidos.push_back(hilo);
    }
    // Binding to a member of the returned temporary keeps the whole result alive through the loop.
    // Sticks in Empezados add no notice.
    for (TRechazo& rechazo : Verificar(elegidos).Rechazados)
      Avisos.push_back(rechazo.Motivo.Mostrado());
  }
  MostrarAvisos();
}
