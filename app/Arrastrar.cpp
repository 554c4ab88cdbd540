// Drag and drop: the first drop chooses the source drive; every drop from it then queues the
// dropped entries for the selected drives that lack them, or, in delete mode, cancels their
// queued copies and deletes them on the selected drives.
#include <algorithm>
#include <exception>
#include <map>
#include <set>

#include "app/ArchivoDeUnidad.h"
#include "app/ColaBloqueada.h"
#include "app/Idioma.h"
#include "app/Ocupado.h"
#include "app/TPrograma.h"
#include "app/TallaStr.h"
#include "app/TextoError.h"
#include "app/TSuspension.h"
#include "app/UnidadEnAviso.h"
#include "engine/Manifiesto.h"
#include "engine/NombreTemporal.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

using TLista = std::deque<std::unique_ptr<TFRec>>;

// The end of every drop that got as far as its work, failed or not: work was given, and no
// progress is shown.
class TFinArrastre {
 public:
  explicit TFinArrastre(TPrograma& programa) : programa_(programa) {}
  ~TFinArrastre() {
    programa_.TrabajoDado = true;
    programa_.ProgresoTexto.clear();
    programa_.ProgresoValor = 0;
  }
  TFinArrastre(const TFinArrastre&) = delete;
  TFinArrastre& operator=(const TFinArrastre&) = delete;

 private:
  TPrograma& programa_;
};

// One progress point of a loop over destinations and records: at most once per timer interval
// the bar shows `hecho` of `total` and the window gets its pending messages.
void Avanzar(TPrograma& P, std::int64_t hecho, std::int64_t total) {
  if (P.AvanzarProgreso(hecho, total)) P.Refrescar();
}

std::u16string EnUnidad(const std::u16string& texto, const THRec& rec) {
  return texto + NombreMostrado(rec) + u"(" + rec.Letra + u":)";
}

// The queue's records in name order, for look-ups by ONombre. The queue keeps owning them,
// which is why this is not an EncontrarFR list; the stable sort keeps the first queued of
// equal names first, as EncontrarFR would find it.
std::vector<TFRec*> PorNombre(const TLista& cola) {
  std::vector<TFRec*> lista;
  lista.reserve(cola.size());
  for (const auto& rec : cola) lista.push_back(rec.get());
  std::stable_sort(lista.begin(), lista.end(), [](const TFRec* a, const TFRec* b) {
    return CompararNombres(a->ONombre, b->ONombre) < 0;
  });
  return lista;
}

TFRec* Buscar(const std::vector<TFRec*>& por_nombre, const std::u16string& nombre) {
  const auto it = std::lower_bound(
      por_nombre.begin(), por_nombre.end(), nombre,
      [](const TFRec* rec, const std::u16string& n) { return CompararNombres(rec->ONombre, n) < 0; });
  return it != por_nombre.end() && CompararNombres((*it)->ONombre, nombre) == 0 ? *it : nullptr;
}

// The fingerprints a stick's manifest gives its files, by the name the job wrote each under;
// none where verification is off, or the stick has no manifest it can give in time.
std::map<std::u16string, THuella> HuellasDe(TPrograma& P, const THRec& unidad) {
  std::map<std::u16string, THuella> huellas;
  if (!P.Entorno->Verificar.load()) return huellas;
  std::string nombre, bytes;
  platform::EncodeName(kNombreManifiesto, &nombre);
  if (LeerArchivoDeUnidad(P.Entorno->Env->CurrentDrives(), unidad, nombre,
                          std::chrono::milliseconds(P.Entorno->TiempoError.load()),
                          &bytes) != platform::ReadOutcome::kRead) {
    return huellas;
  }
  for (const TRecibido& archivo : LeerManifiesto(bytes).Archivos)
    huellas.emplace(archivo.DNombre, archivo.Huella);
  return huellas;
}

// Records left without a destination leave the queue, and the source's total with them.
void QuitarSinDestinos(TDHilo& origen, TLista& cola) {
  const std::uint32_t sector = origen.GetAppRec().SectorSize;
  std::int64_t quitado = 0;
  std::erase_if(cola, [&](const std::unique_ptr<TFRec>& rec) {
    if (!rec->DList.empty()) return false;
    quitado += rec->DTalla(sector);
    return true;
  });
  if (quitado != 0) origen.AddDFin(-quitado);
}

// Add mode: each dropped entry gets its queue record (a new one, or the one already queued
// under its name) and each destination that has it neither queued, nor named in its listing,
// nor on its drive, and can hold it (TPlanNombres: what it cannot hold is left out and named on
// its row). What each destination holds is read first, with no lock held and no worker
// stopped, so that the copy goes on and whatever the window does while it gets its messages
// waits on nothing the drop holds; the queue is then locked once, for the merge alone. A failure
// while reading ends add mode silently, with nothing queued.
// What add mode gave out: copies of entries to destinations, and the destinations given any.
struct TAgregados {
  std::int64_t copias = 0;
  std::int64_t destinos = 0;
  std::int64_t omitidas = 0;  // copies left out: what a stick cannot hold
  std::u16string sin_espacio;  // the sticks that cannot hold their part, and what was decided
};

// The bytes each destination is to be given: the entries it neither holds nor has queued, net
// of the older files they write over. Read under the queue's lock, which is let go before the
// user is asked; the merge after looks again.
std::vector<std::int64_t> BytesNuevos(TPrograma& P, const TLista& arrastrados,
                                      const std::vector<TDHilo*>& destinos,
                                      const std::vector<std::vector<bool>>& presentes,
                                      const std::vector<std::vector<std::int64_t>>& reemplazos) {
  std::vector<std::int64_t> nuevos(destinos.size(), 0);
  TColaBloqueada bloqueada(*P.OCopia);
  const std::vector<TFRec*> encolados = PorNombre(*bloqueada);
  for (std::size_t r = 0; r < arrastrados.size(); ++r) {
    const TFRec& D = *arrastrados[r];
    const TFRec* Q = Buscar(encolados, D.ONombre);
    for (std::size_t d = 0; d < destinos.size(); ++d) {
      if (presentes[d][r] || (Q != nullptr && Q->EncontrarDestino(destinos[d]->GetId()))) continue;
      nuevos[d] += D.DTalla(destinos[d]->GetAppRec().SectorSize) - reemplazos[d][r];
    }
  }
  return nuevos;
}

TAgregados AgregarArrastrados(TPrograma& P, const TLista& arrastrados,
                              const std::vector<TOmision>& sin_leer,
                              const std::vector<TDHilo*>& destinos) {
  TAgregados agregados;
  const std::int64_t n = static_cast<std::int64_t>(arrastrados.size());
  const std::int64_t m = static_cast<std::int64_t>(destinos.size());
  std::vector<std::vector<bool>> presentes(destinos.size());
  // Bytes of older files each copy writes over: their space comes back as the job runs.
  std::vector<std::vector<std::int64_t>> reemplazos(destinos.size());
  // What the scan of the source left out is left out of every stick's job.
  std::vector<std::vector<TOmision>> omisiones(destinos.size(), sin_leer);
  // Files each stick already holds whose fingerprint its manifest gives: its read-back checks
  // them with the job.
  std::vector<std::vector<TRecibido>> comprobar(destinos.size());
  try {
    for (std::int64_t d = 0; d < m; ++d) {
      TDHilo& W = *destinos[d];
      const THRec rec = W.GetAppRec();
      P.ProgresoTexto = EnUnidad(Tr(u"Comprobando destinos en "), rec);
      P.Refrescar();
      const TLista listado = P.LeerListado(W);
      std::vector<bool>& tiene = presentes[d];
      tiene.resize(arrastrados.size());
      reemplazos[d].assign(arrastrados.size(), 0);
      // Looked at from the stick's root, links not followed: nothing outside it counts.
      platform::Env& env = *P.Entorno->Env;
      const platform::Handle raiz = env.OpenVolumeRoot(rec.Montaje);
      const TReglasNombres reglas = ReglasDe(rec.SistemaArchivos);
      TPlanNombres plan(reglas, env, raiz);
      const std::map<std::u16string, THuella> huellas = HuellasDe(P, rec);
      for (std::int64_t r = 0; r < n; ++r) {
        Avanzar(P, n * d + r, m * n);
        const TFRec& D = *arrastrados[r];
        TMotivo motivo = plan.Motivo(D);
        if (!motivo.Vacio()) {
          tiene[r] = true;  // not to be given
          omisiones[d].push_back({D.DNombre, std::move(motivo)});
          continue;
        }
        // A time the stick cannot hold is stored clamped: the copy is compared with that.
        // The listing holds the stick's names: a look-alike stands there for the source's.
        tiene[r] = EncontrarFR(listado, D.ONombre) != nullptr ||
                   (P.NombresParecidos &&
                    EncontrarFR(listado, NombreParecido(D.ONombre)) != nullptr);
        if (!tiene[r] && ArchivoIgualEn(env, raiz, D.DNombre,
                                        TiempoEnUnidad(reglas, D.Tiempo.ETiempo), D.Talla)) {
          tiene[r] = true;
          const auto huella = huellas.find(D.DNombre);
          if (huella != huellas.end() && !(D.Atributos & platform::FILE_ATTRIBUTE_DIRECTORY)) {
            comprobar[d].push_back(
                {D.ONombre, D.DNombre, D.Talla, D.Atributos, D.Tiempo, huella->second});
          }
        }
        // The older file, and what a killed run left of its copy under the temporary name: the
        // copy removes both.
        if (!tiene[r] && !(D.Atributos & platform::FILE_ATTRIBUTE_DIRECTORY)) {
          for (const std::u16string& nombre : {D.DNombre, NombreTemporal(D.DNombre)}) {
            platform::FileAttributeData viejo;
            if (env.GetFileAttributesExAt(raiz, nombre, &viejo) &&
                !(viejo.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY)) {
              reemplazos[d][r] += RedondearTalla(rec.SectorSize, viejo.Size);
            }
          }
        }
      }
      if (raiz != platform::kInvalidHandle) env.CloseHandle(raiz);
    }
  } catch (...) {
    // Silenced here, in the one place add mode ends on a failure.
    return agregados;
  }
  const std::set<TIdDestino> rechazados = P.DecidirSinEspacio(
      SinEspacio(destinos, BytesNuevos(P, arrastrados, destinos, presentes, reemplazos)),
      &agregados.sin_espacio);
  TColaBloqueada bloqueada(*P.OCopia);
  TLista& cola = *bloqueada;
  const std::vector<TFRec*> encolados = PorNombre(cola);
  const std::uint32_t sector_origen = P.OCopia->GetAppRec().SectorSize;
  std::vector<bool> dados(destinos.size(), false);
  for (std::int64_t r = 0; r < n; ++r) {
    const TFRec& D = *arrastrados[r];
    TFRec* Q = Buscar(encolados, D.ONombre);
    std::vector<std::int64_t> faltan;
    for (std::int64_t d = 0; d < m; ++d) {
      if (rechazados.count(destinos[d]->GetId()) != 0) continue;
      if (!presentes[d][r] && (Q == nullptr || !Q->EncontrarDestino(destinos[d]->GetId()))) {
        faltan.push_back(d);
      }
    }
    if (faltan.empty()) continue;
    if (Q == nullptr) {
      auto nuevo = std::make_unique<TFRec>();
      nuevo->ONombre = D.ONombre;
      nuevo->DNombre = D.DNombre;
      nuevo->Talla = D.Talla;
      nuevo->Atributos = D.Atributos;
      nuevo->Tiempo = D.Tiempo;
      Q = nuevo.get();
      cola.push_back(std::move(nuevo));
      P.OCopia->AddDFin(Q->DTalla(sector_origen));
    }
    for (std::int64_t d : faltan) {
      TDHilo* W = destinos[d];
      const THRec rec = W->GetAppRec();
      Q->DList.push_back(W->GetId());
      W->AddDFin(Q->DTalla(rec.SectorSize), 1);
      P.Encargos.Agregar(*Q, rec.ID);
      if (reemplazos[d][r] > 0) P.SumarReemplazo(*W, reemplazos[d][r]);
      ++agregados.copias;
      dados[d] = true;
    }
  }
  // Queued behind nothing of the drop's job, which the source plans only once the queue is let
  // go: a stick given nothing has no job for them to join.
  for (std::int64_t d = 0; d < m; ++d) {
    if (dados[d]) destinos[d]->ComprobarPresentes(std::move(comprobar[d]));
  }
  agregados.destinos = std::count(dados.begin(), dados.end(), true);
  for (std::int64_t d = 0; d < m; ++d) {
    if (omisiones[d].empty() || rechazados.count(destinos[d]->GetId()) != 0) continue;
    P.Omitir(*destinos[d], omisiones[d]);
    agregados.omitidas += static_cast<std::int64_t>(omisiones[d].size() - sin_leer.size());
  }
  return agregados;
}

// Delete mode: the queued copies of the dropped entries to the destinations are cancelled
// (under the queue's lock, nothing else done meanwhile), then the entries are deleted on each
// destination, every entry before its folder, with that destination's worker held stopped. Only
// empty folders go, so a folder that holds entries that were not dropped stays.
void EliminarArrastrados(TPrograma& P, TLista& arrastrados, const std::vector<TDHilo*>& destinos) {
  OrdenarPorNombre(arrastrados);
  P.Refrescar();
  {
    TColaBloqueada bloqueada(*P.OCopia);
    TLista& cola = *bloqueada;
    for (auto it = cola.rbegin(); it != cola.rend(); ++it) {
      TFRec& Q = **it;
      if (EncontrarFR(arrastrados, Q.ONombre) == nullptr) continue;
      for (TDHilo* W : destinos) {
        if (Q.EliminarDestino(W->GetId())) W->AddDFin(-Q.DTalla(W->GetAppRec().SectorSize), -1);
      }
    }
    QuitarSinDestinos(*P.OCopia, cola);
  }
  for (const auto& E : arrastrados) {
    for (TDHilo* W : destinos) P.Encargos.Quitar(E->ONombre, W->GetAppRec().ID);
  }
  P.Refrescar();
  std::stable_sort(arrastrados.begin(), arrastrados.end(), [](const auto& a, const auto& b) {
    return a->ONombre.size() > b->ONombre.size();
  });
  P.Refrescar();

  const std::int64_t n = static_cast<std::int64_t>(arrastrados.size());
  const std::int64_t m = static_cast<std::int64_t>(destinos.size());
  for (std::int64_t d = 0; d < m; ++d) {
    TDHilo& W = *destinos[d];
    const THRec rec = W.GetAppRec();
    P.ProgresoTexto = EnUnidad(Tr(u"Eliminando en "), rec);
    TSuspension suspension(W);
    // Reached from the stick's root, links not followed: nothing outside the stick goes.
    platform::Env& env = *P.Entorno->Env;
    const platform::Handle raiz = env.OpenVolumeRoot(rec.Montaje);
    for (std::int64_t r = 0; r < n && raiz != platform::kInvalidHandle; ++r) {
      const TFRec& E = *arrastrados[r];
      // What cannot be deleted stays; the drop has nothing to say about it.
      if (E.Atributos & platform::FILE_ATTRIBUTE_DIRECTORY) {
        env.RemoveDirectoryAt(raiz, E.DNombre);
      } else {
        env.DeleteFileAt(raiz, E.DNombre);
      }
      Avanzar(P, n * d + r, m * n);
    }
    if (raiz != platform::kInvalidHandle) env.CloseHandle(raiz);
  }
}

}  // namespace

void TPrograma::WMDropFiles(const std::vector<std::string>& nombres) {
  if (Ocupado) return;
  const int foco = Vista.ItemIndex();
  const TDHilo* primero =
      foco >= 0 && foco < static_cast<int>(DList.size()) ? DList[foco].get() : nullptr;
  const TResultadoCopia resultado = Copiar(nombres, Seleccionados(), ModoArrastre, primero);
  Aviso = resultado.Aviso;
  if (!resultado.Origen) {
    if (MostrarMensaje) MostrarMensaje(Tr(u"Origen de copia no valido"));
    return;
  }
  // What is no destination loses its selection, so that the next drop does not name it again.
  for (const TRechazo& rechazo : resultado.Rechazados) {
    const auto it = std::find(DList.begin(), DList.end(), rechazo.Unidad);
    if (it != DList.end() && it - DList.begin() < Vista.Count())
      Vista.SetSelected(static_cast<int>(it - DList.begin()), false);
  }
  ModoArrastre = TModoCopia::Agregar;
}

TResultadoCopia TPrograma::Copiar(const std::vector<std::string>& nombres,
                                  const TUnidades& destinos, TModoCopia modo,
                                  const TDHilo* primero) {
  TResultadoCopia resultado;
  // The first name decides the drive: one that no drive holds cannot come from the source.
  // Later names that are not on the first one's drive are left out, as only that drive is
  // read. Names are taken through the drive's mount point, as the source worker reads them.
  std::string montaje;
  std::vector<std::u16string> caminos;
  for (std::size_t i = 0; i < nombres.size(); ++i) {
    std::string unidad;
    std::u16string camino;
    if (!platform::ToDrivePath(nombres[i], &unidad, &camino)) {
      if (i == 0) break;
      continue;
    }
    if (i == 0) montaje = unidad;
    if (unidad == montaje) caminos.push_back(std::move(camino));
  }

  TDHilo* hilo = caminos.empty() ? nullptr : EncontrarMontaje(DList, montaje);
  // A drive that has not answered its probe cannot be read from.
  if (hilo != nullptr && hilo->GetAppRec().ID == 0) hilo = nullptr;
  if (hilo != nullptr && !OCopia) {
    const auto it = std::find_if(DList.begin(), DList.end(),
                                 [hilo](const auto& h) { return h.get() == hilo; });
    AsignarOrigen(*it);
  }
  if (OCopia && hilo == OCopia.get()) {
    resultado.Origen = OCopia;
    if (modo == TModoCopia::Agregar) NombrarMaestro(nombres);
    ElegirDestinos(destinos, resultado);
    CopiarArrastrados(caminos, modo, primero, resultado);
    return resultado;
  }
  // Which volume is the source and how another one can be.
  if (OCopia) {
    const THRec rec = OCopia->GetAppRec();
    resultado.Aviso = TrFormato(u"Esta copia lee desde %1 (%2): arrastre los archivos desde ese "
                                u"volumen. Para copiar desde otro, cierre el programa y vuelva a "
                                u"abrirlo.",
                                {NombreMostrado(rec), rec.Letra});
  } else {
    resultado.Aviso = Tr(u"Los archivos no están en ninguna unidad de la lista: si acaba de "
                         u"conectarla, pulse Actualizar y vuelva a arrastrarlos.");
  }
  return resultado;
}

void TPrograma::ElegirDestinos(const TUnidades& destinos, TResultadoCopia& resultado) const {
  for (const auto& W : destinos) {
    if (std::find(DList.begin(), DList.end(), W) == DList.end())
      resultado.Rechazados.push_back(
          {W, TMotivo(u"%1 ya no está en la lista de unidades.", {ValorUnidad(W->GetAppRec())})});
  }
  const std::shared_ptr<platform::Drives> unidades = Entorno->Env->CurrentDrives();
  // In the list's order, each once.
  for (const auto& W : DList) {
    if (std::find(destinos.begin(), destinos.end(), W) == destinos.end()) continue;
    const TValorMotivo nombre = ValorUnidad(W->GetAppRec());
    if (W->EsLaFuente()) {
      resultado.Rechazados.push_back({W, TMotivo(u"%1 es el origen de la copia.", {nombre})});
    } else if (W->GetAppRec().ID == 0) {
      resultado.Rechazados.push_back({W, TMotivo(u"%1 no ha respondido.", {nombre})});
    } else if (W->GetEstado() == TEstado::Quitado) {
      resultado.Rechazados.push_back({W, TMotivo(u"%1 se ha quitado.", {nombre})});
    } else if (W->GetLEC() != 0) {
      resultado.Rechazados.push_back({W, TMotivo(u"%1 está en error.", {nombre})});
    } else if (unidades->IsSystemDisk(W->GetAppRec().Montaje)) {
      // What runs the machine is never written over by a copy, whoever selected it.
      resultado.Rechazados.push_back(
          {W, TMotivo(u"%1 está en el disco del sistema: no se copia en él.", {nombre})});
    } else {
      resultado.Aceptados.push_back(W);
    }
  }
  // A fixed disk may be one the machine needs: the user who selected it says so, each time. A
  // front end that asks nobody named it itself.
  TUnidades fijos;
  for (const auto& W : resultado.Aceptados) {
    if (unidades->GetDriveType(W->GetAppRec().Montaje) == platform::DRIVE_FIXED)
      fijos.push_back(W);
  }
  if (fijos.empty() || !Confirmar) return;
  std::u16string nombres;
  for (const auto& W : fijos)
    nombres += (nombres.empty() ? u"" : u", ") + UnidadEnAviso(W->GetAppRec());
  if (Confirmar(nombres + (fijos.size() == 1
                               ? Tr(u" es un disco fijo, no una memoria extraíble. ¿Escribir en "
                                    u"él de todos modos?")
                               : Tr(u" son discos fijos, no memorias extraíbles. ¿Escribir en "
                                    u"ellos de todos modos?"))))
    return;
  for (const auto& W : fijos) {
    std::erase(resultado.Aceptados, W);
    resultado.Rechazados.push_back(
        {W, TMotivo(u"%1 es un disco fijo: no se escribe en él sin confirmarlo.",
                    {ValorUnidad(W->GetAppRec())})});
  }
}

void TPrograma::AsignarOrigen(const std::shared_ptr<TDHilo>& DH) {
  OCopia = DH;
  DH->EsOrigen();
  for (const auto& W : DList) {
    if (W == DH) continue;
    // The destination's continuation uses OD on its next turn, which may come at once.
    W->SetOD(DH);
    W->EsDestino();
  }
}

TDHilo* TPrograma::EncontrarMontaje(const std::vector<std::shared_ptr<TDHilo>>& lista,
                                    const std::string& montaje) {
  for (const auto& hilo : lista) {
    if (hilo->GetAppRec().Montaje == montaje) return hilo.get();
  }
  return nullptr;
}

TLista TPrograma::ListarArrastrados(const std::vector<std::u16string>& nombres,
                                   std::vector<TOmision>& omitidos) {
  TLista lista;
  Arrastre.emplace();
  try {
    for (const std::u16string& N : nombres) {
      std::string raiz;
      if (platform::GetFinalPath(u"\\\\?\\" + N, &raiz)) Arrastre->Raices.push_back(std::move(raiz));
    }
    for (const std::u16string& N : nombres) {
      // The entry's own name starts after the last backslash below the root: the mount point
      // that names the root may hold backslashes of its own.
      const std::size_t raiz = platform::DriveRootLength(N);
      const std::size_t barra = N.rfind(u'\\');
      const std::size_t carpeta = barra == std::u16string::npos || barra < raiz ? raiz : barra + 1;
      // Without the source's path each entry lands at the destination's root, also when the
      // names come from different folders.
      const std::size_t base = UsarCaminoOrigen ? raiz : carpeta;
      if (N.size() == raiz) {
        // A whole drive dropped: what it holds.
        RecorrerCarpeta(lista, N, base);
        continue;
      }
      platform::FileAttributeData datos;
      if (!Entorno->Env->GetFileAttributesEx(u"\\\\?\\" + N, &datos)) {
        Arrastre->Omitidos.push_back({N.substr(std::min(base, N.size())),
                                      TMotivo(u"no se pudo leer: %1",
                                              {ValorError(platform::GetLastError())})});
        continue;
      }
      platform::FindData W;
      W.Attributes = datos.Attributes;
      W.Times = datos.Times;
      W.Size = datos.Size;
      W.Name = N.substr(carpeta);
      AgregarFR(lista, N, base, W);
    }
  } catch (...) {
    // The scan ends; the records made so far stay.
  }
  omitidos = std::move(Arrastre->Omitidos);
  Arrastre.reset();
  return lista;
}

void TPrograma::CopiarArrastrados(const std::vector<std::u16string>& nombres, TModoCopia modo,
                                  const TDHilo* primero, TResultadoCopia& resultado) {
  std::vector<TDHilo*> destinos;
  for (const auto& W : resultado.Aceptados) destinos.push_back(W.get());
  if (destinos.empty()) {
    const THRec rec = OCopia->GetAppRec();
    // Only shown: a batch stick that gets no destination is refused, and says why.
    resultado.Aviso = Tr(u"Origen: ") + NombreMostrado(rec) + u" (" + rec.Letra +
                      Tr(u"). No hay memorias de destino seleccionadas: seleccione una o más y "
                         u"vuelva a arrastrar los archivos.");
    return;
  }
  const bool eliminar = modo == TModoCopia::Eliminar;
  if (!eliminar) EmpezarTrabajos();
  // The check of the destinations shows their free space as it is now, not as the last
  // refresh or job left it.
  for (TDHilo* W : destinos) W->GetEspacioLibre();

  TAgregados agregados;
  std::vector<TOmision> sin_leer;
  std::int64_t entradas = 0;
  std::exception_ptr fallo;
  {
    TBarraOcupada ocupada(*this);
    TFinArrastre fin(*this);
    TLista arrastrados;
    {
      TSuspension suspension(*OCopia);
      arrastrados = ListarArrastrados(nombres, sin_leer);
    }
    entradas = static_cast<std::int64_t>(arrastrados.size());
    Refrescar();
    try {
      if (eliminar) {
        EliminarArrastrados(*this, arrastrados, destinos);
      } else {
        agregados = AgregarArrastrados(*this, arrastrados, sin_leer, destinos);
      }
    } catch (...) {
      // Kept for after the tail: no record may stay queued without a destination.
      fallo = std::current_exception();
      TColaBloqueada cola(*OCopia);
      QuitarSinDestinos(*OCopia, *cola);
    }
    Refrescar();
    for (TDHilo* W : destinos) W->GetEspacioLibre();
    Refrescar();
    arrastrados.clear();
    Refrescar();
  }
  MostrarAvisos();
  if (fallo) std::rethrow_exception(fallo);
  Priorizar(primero);
  const std::u16string memorias =
      EnteroStr(static_cast<std::int64_t>(destinos.size())) +
      (destinos.size() == 1 ? Tr(u" memoria.") : Tr(u" memorias."));
  if (eliminar) {
    resultado.Aviso = Tr(u"Eliminado lo arrastrado en ") + memorias;
  } else if (entradas == 0) {
    resultado.Aviso = Tr(u"Nada que copiar: lo arrastrado no se pudo leer o está vacío.");
  } else if (agregados.copias == 0 && agregados.omitidas == 0 && agregados.sin_espacio.empty()) {
    resultado.Aviso =
        Tr(u"Nada que copiar: las memorias seleccionadas ya tienen lo arrastrado.");
  } else if (agregados.copias == 0) {
    resultado.Aviso = Tr(u"Nada que copiar.");
  } else {
    resultado.Aviso = Tr(u"Copia añadida: ") + EnteroStr(agregados.copias) +
                      Tr(u" copias para ") + EnteroStr(agregados.destinos) +
                      (agregados.destinos == 1 ? Tr(u" memoria.") : Tr(u" memorias."));
  }
  if (!eliminar) resultado.Aviso += AvisoOmitidas(agregados.omitidas);
  if (!agregados.sin_espacio.empty()) resultado.Aviso += u" " + agregados.sin_espacio;
  if (!eliminar && !sin_leer.empty()) {
    const auto n = static_cast<std::int64_t>(sin_leer.size());
    resultado.Aviso += u" " + EnteroStr(n) +
                       (n == 1 ? Tr(u" entrada del origen no se copia")
                               : Tr(u" entradas del origen no se copian")) +
                       Tr(u": no se pudo leer o no es un archivo ni una carpeta (vea las filas).");
  }
}
