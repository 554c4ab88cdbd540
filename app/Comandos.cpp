// The toolbar commands that live in the main window: stop/continue, prioritise, cancel, the
// drop mode and the settings/progress view.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <mutex>
#include <thread>

#include "app/Idioma.h"
#include "app/Ocupado.h"
#include "app/UnidadEnAviso.h"
#include "app/SinCopiar.h"
#include "app/TPrograma.h"

void TPrograma::ToolButtonContinuarDetenerClick() { Pausar(!Pausado); }

void TPrograma::Pausar(bool pausar) {
  // Each worker stops where it holds no lock, so commands that take its lists go on working.
  for (const auto& hilo : DList) {
    if (pausar) {
      hilo->Suspend();
    } else {
      hilo->Resume();
    }
  }
  Pausado = pausar;
  // A second click cannot follow before the workers have had a turn to take the first.
  std::this_thread::sleep_for(std::chrono::milliseconds(Entorno->IntervaloTimer.load()));
}

void TPrograma::ToolButtonPriorizarClick() {
  const int foco = Vista.ItemIndex();
  Aviso = Priorizar(foco >= 0 && foco < static_cast<int>(DList.size()) ? DList[foco].get()
                                                                        : nullptr);
}

std::u16string TPrograma::Priorizar(const TDHilo* elegido) {
  if (!OCopia) return Tr(u"Aún no hay copia: no hay nada que priorizar.");
  TBarraOcupada ocupada(*this);
  // Without a stick no record goes first (no worker has identity 0); the queue is only sorted.
  OCopia->PriorizarDestino(elegido ? elegido->GetId() : 0);
  if (elegido == nullptr) return Tr(u"Ninguna memoria enfocada: la cola solo se ha ordenado.");
  if (elegido == OCopia.get())
    return Tr(u"El origen no se prioriza: elija una memoria de destino y vuelva a pulsar.");
  const THRec rec = elegido->GetAppRec();
  return TrFormato(u"Primero se copia a %1 (%2).", {NombreMostrado(rec), rec.Letra});
}

void TPrograma::ToolButtonCancelarClick() {
  // The source is never cancelled, nor left selected.
  for (int i = std::min(static_cast<int>(DList.size()), Vista.Count()); i-- > 0;) {
    if (DList[i] == OCopia) Vista.SetSelected(i, false);
  }
  const std::u16string avisos = Cancelar(Seleccionados());
  if (!avisos.empty()) Aviso = avisos;
}

std::u16string TPrograma::Cancelar(const TUnidades& unidades) {
  std::u16string avisos;
  TCursorOcupado cursor(*this);
  const auto elegido = [&](const std::shared_ptr<TDHilo>& hilo) {
    return hilo != OCopia && std::find(unidades.begin(), unidades.end(), hilo) != unidades.end();
  };
  // Out of DList, out of the device list too: their items are index-aligned.
  const auto quitar = [&](int i) {
    DList.erase(DList.begin() + i);
    if (i < Vista.Count()) Vista.Delete(i);
  };
  try {
    std::unique_lock<std::shared_mutex> escritura(SincronizadorListas);
    if (!OCopia) {
      for (int i = static_cast<int>(DList.size()); i-- > 0;) {
        const std::shared_ptr<TDHilo> hilo = DList[i];
        if (!elegido(hilo)) continue;
        quitar(i);
        hilo->Terminate();  // wakes it too if it was stopped
      }
      return avisos;
    }
    std::vector<std::shared_ptr<TDHilo>> elegidos;
    std::copy_if(DList.begin(), DList.end(), std::back_inserter(elegidos), elegido);
    // Looked at before the work is taken away, while the ledger still says what each was
    // given; the file under way is not whole yet, so it is named too.
    const TRaicesDestinos raices(*Entorno->Env, elegidos, OCopia.get());
    for (int i = static_cast<int>(DList.size()); i-- > 0;) {
      const std::shared_ptr<TDHilo> hilo = DList[i];
      if (!elegido(hilo)) continue;
      const THRec unidad = hilo->GetAppRec();
      // Built by appending, the notices in the rows' order.
      std::u16string aviso = Tr(u"Cancelado en ");
      aviso += UnidadEnAviso(unidad);
      aviso += u": ";
      aviso += SinCopiar(Encargos, raices, unidad.ID);
      if (!avisos.empty()) {
        aviso += u' ';
        aviso += avisos;
      }
      avisos = std::move(aviso);
      Encargos.Quitar(unidad.ID);
      OCopia->EliminarFiles(hilo->GetId());
      OCopia->AgregarEliminarDestino(hilo);
      quitar(i);
      // Out of DList no continue reaches it: stopped, it would hold on to its operations
      // until the source gets round to ending it.
      hilo->Resume();
    }
  } catch (...) {
    // Cancel silences its failures; what it did so far stays done.
  }
  return avisos;
}

void TPrograma::ToolButtonSumarRestarClick() {
  ModoArrastre =
      ModoArrastre == TModoCopia::Agregar ? TModoCopia::Eliminar : TModoCopia::Agregar;
}

