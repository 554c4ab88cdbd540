// Device discovery: one worker per volume, known by its serial, so that a stick that comes
// back under another letter keeps its worker, its queued work and its selection. Every volume
// of the drive table takes part, however many there are.
#include <algorithm>
#include <set>

#include "engine/BuscarPorID.h"
#include "app/Idioma.h"
#include "app/UnidadEnAviso.h"
#include "app/RaicesDestinos.h"
#include "app/SinCopiar.h"
#include "app/TPrograma.h"
#include "platform/drive_names.h"
#include "platform/drives.h"

namespace {

struct TRanura {
  bool SinRespuesta = false;  // its probe has not answered: no label, no serial yet
  std::uint32_t Serie = 0;
  std::u16string Nombre;
  bool NombreDado = true;  // no label: Nombre is the program's
  std::uint32_t SectorSize = 512;
  std::u16string Letra;
  std::string Montaje;
  std::string SistemaArchivos;
  std::string Puerto;
  std::u16string NombrePuerto;
  std::string SerieHardware;
  std::int64_t Capacidad = 0;
};

std::u16string NombrePorTipo(std::uint32_t tipo) {
  switch (tipo) {
    case platform::DRIVE_REMOVABLE:
      return u"Disco extraible";
    case platform::DRIVE_FIXED:
      return u"Disco local";
    default:
      return u"Disco remoto";
  }
}

}  // namespace

void TPrograma::ToolButtonActualizarClick() { Actualizar(false); }

void TPrograma::SeguirMontajes() {
  if (!Ocupado && !Actualizando && Entorno->Env->CurrentDrives()->TableChanged())
    Actualizar(true);
}

void TPrograma::Actualizar(bool automatica) {
  Actualizando = true;
  try {
    const int foco = Vista.ItemIndex();
    const std::uint32_t serie_enfocada =
        foco >= 0 && foco < static_cast<int>(DList.size()) ? DList[foco]->GetAppRec().ID : 0;
    for (size_t i = 0; i < DList.size(); ++i) {
      DList[i]->Orden = 0;
      DList[i]->Seleccionado = static_cast<int>(i) < Vista.Count() && Vista.Selected(i);
    }
    Vista.Clear();

    // In the order of the drives' names, which Orden keeps for the rows. The volumes are
    // probed off this thread (TSondeos): only the drive table is read here.
    std::vector<TRanura> ranuras;
    std::uint32_t sector_maximo = 4096;
    auto unidades = Entorno->Env->CurrentDrives();
    std::vector<platform::DriveEntry> usables;
    for (const platform::DriveEntry& unidad : unidades->ListDrives()) {
      const std::uint32_t tipo = unidades->GetDriveType(unidad.MountPoint);
      if (tipo == platform::DRIVE_REMOVABLE || tipo == platform::DRIVE_FIXED ||
          tipo == platform::DRIVE_REMOTE) {
        usables.push_back(unidad);
      }
    }
    // One that follows the mount table runs on the timer, in the middle of whatever is shown:
    // it never waits long for a slow stick, which gets its row when its answer comes.
    const std::chrono::milliseconds plazo =
        automatica ? std::min(PlazoSondeo, kPlazoSondeoAutomatico) : PlazoSondeo;
    const std::vector<TSondeo> sondeos = Sondeos.Sondear(unidades, usables, plazo);
    for (std::size_t i = 0; i < usables.size(); ++i) {
      const platform::DriveEntry& unidad = usables[i];
      const TSondeo& sondeo = sondeos[i];
      TRanura ranura;
      ranura.Letra = unidad.Name;
      ranura.Montaje = unidad.MountPoint;
      if (!sondeo.Respondido) {
        ranura.SinRespuesta = true;
        ranura.Nombre = u"Sin respuesta";
        ranuras.push_back(std::move(ranura));
        continue;
      }
      if (!sondeo.Legible) continue;
      const platform::VolumeIdentity& identidad = sondeo.Identidad;
      ranura.Serie = identidad.Serial;
      ranura.SistemaArchivos = sondeo.SistemaArchivos;
      // A label no one could read is not taken for none: the row says so, with its mount point.
      if (!identidad.LabelRead) {
        ranura.Nombre = u"Sin etiqueta legible";
      } else if (identidad.Label.empty()) {
        ranura.Nombre = NombrePorTipo(unidades->GetDriveType(unidad.MountPoint));
      } else {
        ranura.Nombre = identidad.Label;
        ranura.NombreDado = false;
      }
      ranura.Puerto = identidad.Port;
      const auto nombre_puerto = NombresPuertos.Nombres.find(identidad.Port);
      if (!identidad.Port.empty() && nombre_puerto != NombresPuertos.Nombres.end())
        ranura.NombrePuerto = nombre_puerto->second;
      ranura.SerieHardware = identidad.HardwareSerial;
      ranura.Capacidad = identidad.Capacity;
      if (sondeo.SectorSize != 0) {
        ranura.SectorSize = sondeo.SectorSize;
        sector_maximo = std::max(sector_maximo, sondeo.SectorSize);
      }
      ranuras.push_back(std::move(ranura));
    }

    // Rows of sticks pulled during a job go now, their workers ended then; a stick that is back
    // gets a new one. A refresh that follows the mount table keeps the others, so that the
    // row says the stick was pulled until the user refreshes.
    std::set<std::uint32_t> series;
    std::set<std::string> puertos;  // the USB ports that hold a volume now
    for (const TRanura& ranura : ranuras) {
      series.insert(ranura.Serie);
      if (!ranura.Puerto.empty()) puertos.insert(ranura.Puerto);
    }
    {
      std::unique_lock<std::shared_mutex> lock(SincronizadorListas);
      std::erase_if(DList, [&](const auto& hilo) {
        return hilo->GetEstado() == TEstado::Quitado &&
               (!automatica || series.count(hilo->GetAppRec().ID) != 0);
      });
    }
    // A stick the batch ejected is found again only as a new one: plugged back, it gets the
    // set again. Until then its row stays, saying it may be pulled.
    std::vector<TDHilo*> por_id = ListaPorID();
    std::erase_if(por_id, [this](const TDHilo* hilo) { return Expulsada(*hilo); });
    for (std::size_t i = 0; i < ranuras.size(); ++i) {
      if (ranuras[i].Serie == 0 && !ranuras[i].SinRespuesta) continue;
      TDHilo* hilo = ranuras[i].SinRespuesta ? nullptr : EncontrarID(por_id, ranuras[i].Serie);
      // A drive without an answer keeps the row it had at the last refresh, and the row of a
      // drive that had none takes its answer when it comes.
      if (hilo == nullptr) hilo = SinRespuesta(DList, ranuras[i].Montaje);
      if (hilo == nullptr) {
        auto nuevo = TDHilo::Create(Entorno);
        if (OCopia) {
          nuevo->SetOD(OCopia);
          nuevo->EsDestino();
        }
        std::unique_lock<std::shared_mutex> lock(SincronizadorListas);
        DList.push_back(nuevo);
        hilo = nuevo.get();
      }
      hilo->Orden = static_cast<std::uint32_t>(i + 1);
      hilo->SetAppRec({ranuras[i].Nombre, ranuras[i].Letra, ranuras[i].Serie,
                       ranuras[i].SectorSize, sector_maximo, ranuras[i].Montaje,
                       ranuras[i].SistemaArchivos, ranuras[i].Puerto, ranuras[i].NombrePuerto,
                       ranuras[i].SerieHardware, ranuras[i].Capacidad, ranuras[i].NombreDado});
      // A drive that does not answer is not asked for its free space either.
      if (!ranuras[i].SinRespuesta) hilo->GetEspacioLibre();
    }

    // While a probe has not answered, a known drive that was not found may be that one (a
    // stick mounted again elsewhere answers slowly): its worker, work and selection stay, after
    // the rows found, until every probe has answered.
    const bool sin_respuesta = std::any_of(ranuras.begin(), ranuras.end(),
                                           [](const TRanura& r) { return r.SinRespuesta; });
    std::uint32_t orden_aplazado = static_cast<std::uint32_t>(ranuras.size());
    for (size_t i = DList.size(); i-- > 0;) {
      const std::shared_ptr<TDHilo> hilo = DList[i];
      if (hilo->Orden != 0 || hilo == OCopia) continue;
      // The row of a stick the batch ejected goes once it is plugged in again, or once another
      // stick is in its port.
      const THRec rec = hilo->GetAppRec();
      const bool vuelta = series.count(rec.ID) != 0 || puertos.count(rec.Puerto) != 0;
      if ((sin_respuesta && rec.ID != 0) ||
          (automatica && hilo->GetEstado() == TEstado::Quitado) ||
          (automatica && SaleDelLote(*hilo) && !vuelta)) {
        hilo->Orden = ++orden_aplazado;
        continue;
      }
      // Whoever follows the workers' events hears that the drive is gone.
      hilo->MarcarQuitado();
      if (OCopia) {
        std::unique_lock<std::shared_mutex> lock(SincronizadorListas);
        OCopia->EliminarFiles(hilo->GetId());
        DList.erase(DList.begin() + i);
        OCopia->AgregarEliminarDestino(hilo);
      } else {
        {
          std::unique_lock<std::shared_mutex> lock(SincronizadorListas);
          DList.erase(DList.begin() + i);
        }
        hilo->Terminate();
      }
    }

    {
      std::unique_lock<std::shared_mutex> lock(SincronizadorListas);
      std::sort(DList.begin(), DList.end(),
                [](const auto& a, const auto& b) { return a->Orden < b->Orden; });
    }
    for (size_t i = 0; i < DList.size(); ++i) Vista.Add();
    EnfocarDispositivo(serie_enfocada);
    for (size_t i = 0; i < DList.size(); ++i) Vista.SetSelected(i, DList[i]->Seleccionado);
    Vista.Repaint();
  } catch (...) {
    // The list shows what was found so far; the buttons come back below in every case.
  }
  Actualizando = false;
}

TDHilo* TPrograma::SinRespuesta(const std::vector<std::shared_ptr<TDHilo>>& lista,
                                const std::string& montaje) {
  for (const auto& hilo : lista) {
    const THRec rec = hilo->GetAppRec();
    if (rec.ID == 0 && rec.Montaje == montaje) return hilo.get();
  }
  return nullptr;
}

void TPrograma::QuitarDesaparecidos() {
  if (!OCopia) return;
  std::shared_ptr<platform::Drives> unidades;
  std::u16string avisos;
  for (const auto& hilo : DList) {
    if (hilo == OCopia) continue;
    const TEstado estado = hilo->GetEstado();
    if (estado != TEstado::EnCola && estado != TEstado::Escribiendo &&
        estado != TEstado::Sincronizando && estado != TEstado::Verificando) {
      continue;
    }
    const THRec unidad = hilo->GetAppRec();
    if (unidad.Montaje.empty()) continue;
    // The table is read once a tick, and only while some stick has work.
    if (!unidades) unidades = Entorno->Env->CurrentDrives();
    if (unidades->GetDriveType(unidad.Montaje) != platform::DRIVE_NO_ROOT_DIR) continue;
    {
      // A drive gone is not looked at: everything it was given and does not hold is named.
      const TRaicesDestinos raices(*Entorno->Env, {}, nullptr);
      if (!avisos.empty()) avisos += u' ';
      avisos += Tr(u"Quitado ");
      avisos += UnidadEnAviso(unidad);
      avisos += u": ";
      avisos += SinCopiar(Encargos, raices, unidad.ID);
    }
    hilo->MarcarQuitado();
    std::unique_lock<std::shared_mutex> lock(SincronizadorListas);
    OCopia->EliminarFiles(hilo->GetId());
    OCopia->AgregarEliminarDestino(hilo);
  }
  if (!avisos.empty()) Aviso = avisos;
}

void TPrograma::SondeosRespondidos() {
  if (Sondeos.Respondidos() && !Ocupado && !Actualizando) {
    ToolButtonActualizarClick();
  }
}

TUnidades TPrograma::Seleccionados() const {
  TUnidades elegidos;
  for (std::size_t i = 0; i < DList.size() && static_cast<int>(i) < Vista.Count(); ++i) {
    if (Vista.Selected(static_cast<int>(i))) elegidos.push_back(DList[i]);
  }
  return elegidos;
}

std::vector<TDHilo*> TPrograma::ListaPorID() const {
  std::vector<std::pair<std::uint32_t, TDHilo*>> claves;
  claves.reserve(DList.size());
  // The identity the last refresh gave: a worker adopts it only at the end of its next turn,
  // and a second refresh before that must still find the worker.
  for (const auto& hilo : DList) claves.emplace_back(hilo->GetAppRec().ID, hilo.get());
  std::sort(claves.begin(), claves.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TDHilo*> lista;
  lista.reserve(claves.size());
  for (const auto& clave : claves) lista.push_back(clave.second);
  return lista;
}

TDHilo* TPrograma::EncontrarID(const std::vector<TDHilo*>& lista, std::uint32_t serial) {
  return BuscarPorID(lista, serial);
}

void TPrograma::EnfocarDispositivo(std::uint32_t serial) {
  Vista.SetItemIndex(Vista.Count() - 1);
  TDHilo* hilo = EncontrarID(ListaPorID(), serial);
  if (hilo == nullptr) return;
  const std::u16string letra = hilo->GetAppRec().Letra;
  int lo = 0, hi = static_cast<int>(DList.size()) - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const std::u16string clave = DList[mid]->GetAppRec().Letra;
    if (platform::DriveNameBefore(clave, letra)) {
      lo = mid + 1;
    } else {
      if (clave == letra) Vista.SetItemIndex(mid);
      hi = mid - 1;
    }
  }
}
