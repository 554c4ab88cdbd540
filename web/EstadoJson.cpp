/*
 * Builds the status JSON from local copies: the worker list taken under a shared lock, one batch
 * view for the whole answer, then a snapshot per worker, so formatting runs after the list lock is
 * released.
 */
#include "web/EstadoJson.h"

#include <shared_mutex>

#include "app/CuentasLote.h"
#include "app/FechaIso.h"
#include "app/UnidadJson.h"

std::string EstadoDispositivosJson(TPrograma& P) {
  // The copy keeps every worker alive while it is read, whatever the main thread does to DList
  // meanwhile.
  std::vector<std::shared_ptr<TDHilo>> hilos;
  {
    std::shared_lock<std::shared_mutex> lock(P.SincronizadorListas);
    hilos = P.DList;
  }
  const TVistaLote lote = P.VistaLote();
  std::string unidades = "[";
  for (const auto& hilo : hilos) {
    // Identity and progress fields both come from this one snapshot, so they agree with each
    // other.
    const TInstantanea foto = hilo->GetInstantanea();
    TObjetoJson unidad;
    CamposUnidad(unidad, foto.HRec);
    unidad.Ascii("role", PapelJson(*hilo));
    CamposProgreso(unidad, foto);
    unidad.Logico("ejected", lote.Expulsadas.count(hilo->GetId()) != 0);
    // The opening bracket alone is size 1, so the first unit gets no comma and no workers give [].
    if (unidades.size() > 1) unidades.push_back(',');
    unidades += unidad.Texto();
  }
  unidades.push_back(']');
  TObjetoJson cuentas;
  cuentas.Logico("active", lote.Activo);
  CamposCuentasLote(cuentas, lote.Cuentas);
  return TObjetoJson()
      .Texto("program", NombrePrograma())
      .Ascii("version", FechaIso(P.AppVersion))
      .Ascii("time", FechaHoraIso(P.Entorno->Env->Now()))
      .Json("drives", unidades)
      .Json("batch", cuentas.Texto())
      .Texto();
}
