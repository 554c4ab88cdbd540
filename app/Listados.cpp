// The folder scan that turns a folder tree into file records, and the listing file of each
// drive: every entry the drive has ever held, with the size and times it was first listed with.
#include <algorithm>
#include <iterator>

#include "app/ArchivoDeUnidad.h"
#include "app/Idioma.h"
#include "app/TallaStr.h"
#include "app/TextoError.h"
#include "records/Listado.h"
#include "app/UnidadEnAviso.h"
#include "app/Ocupado.h"
#include "app/TPrograma.h"
#include "engine/Manifiesto.h"
#include "app/TSuspension.h"
#include "platform/atomic_file.h"
#include "platform/locale.h"
#include "platform/paths.h"

namespace {

// The listing file's own name, at the root of every drive.
std::string NombreListado() {
  std::string nombre;
  platform::EncodeName(NombrePrograma() + u".lst", &nombre);
  return nombre;
}

// One folder of the scan's descent path, left when the folder's scan ends however it ends.
class TDentroDe {
 public:
  TDentroDe(std::vector<platform::FileIdentity>& camino, const platform::FileIdentity& carpeta)
      : camino_(camino) {
    camino_.push_back(carpeta);
  }
  ~TDentroDe() { camino_.pop_back(); }
  TDentroDe(const TDentroDe&) = delete;
  TDentroDe& operator=(const TDentroDe&) = delete;

 private:
  std::vector<platform::FileIdentity>& camino_;
};

// A folder listing, closed however the scan of its folder ends.
class TBusqueda {
 public:
  TBusqueda(platform::Env& env, platform::Handle handle) : env_(env), handle_(handle) {}
  ~TBusqueda() {
    if (handle_ != platform::kInvalidHandle) env_.FindClose(handle_);
  }
  TBusqueda(const TBusqueda&) = delete;
  TBusqueda& operator=(const TBusqueda&) = delete;
  platform::Handle get() const { return handle_; }

 private:
  platform::Env& env_;
  const platform::Handle handle_;
};

}  // namespace

platform::ErrorCode TPrograma::RecorrerCarpeta(std::deque<std::unique_ptr<TFRec>>& lista,
                                               const std::u16string& F, std::size_t base) {
  // Links to folders are followed; one that leads back into a folder the scan is inside of
  // would nest without end, so the scan stops there. Two links to one folder elsewhere are
  // both scanned.
  platform::FileIdentity carpeta;
  if (!platform::GetFileIdentity(u"\\\\?\\" + F, &carpeta)) return platform::GetLastError();
  if (std::find(CarpetasEnCurso.begin(), CarpetasEnCurso.end(), carpeta) !=
      CarpetasEnCurso.end()) {
    return platform::ERROR_SUCCESS;
  }
  // A listing scans its own stick only: a link there to a folder of another volume (the
  // system's root, say) is listed by its name and not descended into. The stick is told by its
  // mount: a btrfs subvolume on it has a device number of its own but is the stick's.
  if (VolumenListado && carpeta.Mount != *VolumenListado) return platform::ERROR_SUCCESS;
  TDentroDe dentro(CarpetasEnCurso, carpeta);
  platform::FindData W;
  platform::Env& env = *Entorno->Env;
  const TBusqueda busqueda(env, env.FindFirstFile(u"\\\\?\\" + F + u"*", &W));
  if (busqueda.get() == platform::kInvalidHandle) {
    const platform::ErrorCode error = platform::GetLastError();
    return error == platform::ERROR_FILE_NOT_FOUND ? platform::ERROR_SUCCESS : error;
  }
  do {
    AgregarFR(lista, F + W.Name, base, W);
  } while (env.FindNextFile(busqueda.get(), &W));
  const platform::ErrorCode error = platform::GetLastError();
  return error == platform::ERROR_NO_MORE_FILES ? platform::ERROR_SUCCESS : error;
}

TMotivo TPrograma::MotivoOrigen(const std::u16string& P, const platform::FindData& W) const {
  if (W.Attributes & platform::FILE_ATTRIBUTE_OFFLINE) return TMotivo(u"enlace roto");
  if (W.Attributes & platform::FILE_ATTRIBUTE_DEVICE)
    return TMotivo(u"no es un archivo ni una carpeta (tubería, socket o dispositivo)");
  if (W.Attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) {
    std::string destino;
    if (!platform::GetFinalPath(u"\\\\?\\" + P, &destino)) return TMotivo(u"enlace roto");
    const bool dentro = std::any_of(Arrastre->Raices.begin(), Arrastre->Raices.end(),
                                    [&](const std::string& raiz) {
                                      return destino == raiz ||
                                             (destino.starts_with(raiz) &&
                                              (raiz.ends_with('/') || destino[raiz.size()] == '/'));
                                    });
    if (!dentro)
      return TMotivo(u"enlace a '%1', fuera de lo arrastrado", {platform::DecodeName(destino)});
  }
  if (W.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY) {
    platform::FileIdentity carpeta;
    if (platform::GetFileIdentity(u"\\\\?\\" + P, &carpeta) &&
        std::find(CarpetasEnCurso.begin(), CarpetasEnCurso.end(), carpeta) !=
            CarpetasEnCurso.end()) {
      return TMotivo(u"enlace a una carpeta que lo contiene");
    }
  }
  return {};
}

void TPrograma::AgregarFR(std::deque<std::unique_ptr<TFRec>>& lista, const std::u16string& P,
                          std::size_t base, const platform::FindData& W) {
  if (W.Name == u"." || W.Name == u"..") return;
  auto rec = std::make_unique<TFRec>();
  rec->ONombre = P.substr(std::min(platform::DriveRootLength(P), P.size()));
  // The checksum file a verified job left is the program's, no user data to copy or list.
  if (EsManifiesto(rec->ONombre)) return;
  rec->DNombre = P.substr(std::min(base, P.size()));
  if (Arrastre && NombresParecidos) rec->DNombre = NombreParecido(rec->DNombre);
  if (Arrastre) {
    TMotivo motivo = MotivoOrigen(P, W);
    if (!motivo.Vacio()) {
      Arrastre->Omitidos.push_back({rec->DNombre, std::move(motivo)});
      return;
    }
  } else if (W.Attributes & platform::FILE_ATTRIBUTE_OFFLINE) {
    return;  // a listing holds what a stick has: a link that leads nowhere holds nothing
  }
  rec->Talla = W.Size;
  // What kind of entry it was is the scan's to judge: the record keeps what a copy is given.
  rec->Atributos = W.Attributes & ~(platform::FILE_ATTRIBUTE_REPARSE_POINT |
                                    platform::FILE_ATTRIBUTE_DEVICE |
                                    platform::FILE_ATTRIBUTE_OFFLINE);
  rec->Tiempo = {W.Times.Creation, W.Times.LastAccess, W.Times.LastWrite};
  const bool carpeta = (rec->Atributos & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::u16string nombre = rec->DNombre;
  lista.push_back(std::move(rec));
  if (ProgresoPendiente()) {
    ProgresoTexto = Tr(u"Creando lista ") + EnteroStr(static_cast<std::int64_t>(lista.size()));
    Refrescar();
  }
  if (!carpeta) return;
  const std::size_t hasta = lista.size();
  const platform::ErrorCode error = RecorrerCarpeta(lista, P + u"\\", base);
  if (!Arrastre || error == platform::ERROR_SUCCESS) return;
  // A folder that could not be listed is not created empty without a word; one listed in part
  // keeps what was read, and is named.
  if (lista.size() == hasta) {
    lista.pop_back();
    Arrastre->Omitidos.push_back(
        {nombre, TMotivo(u"no se pudo leer la carpeta: %1", {ValorError(error)})});
  } else {
    Arrastre->Omitidos.push_back(
        {nombre, TMotivo(u"no se pudo leer entera la carpeta: %1", {ValorError(error)})});
  }
}

std::u16string TPrograma::CrearListado(TDHilo& DH) {
  const THRec unidad = DH.GetAppRec();
  const TSuspension suspension(DH);
  struct TProgresoAlFinal {
    TPrograma& programa;
    ~TProgresoAlFinal() {
      programa.ProgresoTexto.clear();
      programa.ProgresoValor = 0;
    }
  } const progreso{*this};

  std::deque<std::unique_ptr<TFRec>> S;
  const std::u16string raiz = CaminoUnidad(unidad.Montaje, u"");
  {
    platform::FileIdentity volumen;
    if (platform::GetFileIdentity(u"\\\\?\\" + raiz, &volumen)) VolumenListado = volumen.Mount;
    struct TFinVolumen {
      std::optional<std::uint64_t>& volumen;
      ~TFinVolumen() { volumen.reset(); }
    } const fin{VolumenListado};
    RecorrerCarpeta(S, raiz, raiz.size());
  }
  ProgresoTexto = Tr(u"Leyendo listado en ") + NombreMostrado(unidad);
  std::deque<std::unique_ptr<TFRec>> O = LeerListado(DH);
  if (O.empty()) {
    OrdenarPorNombre(S);
    return GuardarListado(DH, S);
  }
  // Listings are written sorted; sorting what was read keeps the search right for one that
  // is not.
  OrdenarPorNombre(O);
  // Only names of the old listing are searched: what it holds keeps its stored size, times
  // and attributes.
  std::deque<std::unique_ptr<TFRec>> nuevos;
  for (auto it = S.rbegin(); it != S.rend(); ++it) {
    if (EncontrarFR(O, (*it)->ONombre) == nullptr) nuevos.push_back(std::move(*it));
  }
  std::move(nuevos.begin(), nuevos.end(), std::back_inserter(O));
  OrdenarPorNombre(O);
  return GuardarListado(DH, O);
}

std::u16string TPrograma::GuardarListado(TDHilo& DH, const std::deque<std::unique_ptr<TFRec>>& L) {
  const THRec unidad = DH.GetAppRec();
  ProgresoTexto = Tr(u"Guardando listado en ") + NombreMostrado(unidad);
  std::string bytes;
  EscribirEntero(bytes, FileAppVersion);
  EscribirEntero(bytes, static_cast<std::int32_t>(L.size()));
  for (std::size_t i = 0; i < L.size(); ++i) {
    L[i]->EscribirOrigen(bytes);
    if (ProgresoPendiente()) {
      ProgresoValor = static_cast<std::int32_t>(static_cast<std::int64_t>(AnchoBarraMemoria) *
                                                static_cast<std::int64_t>(i + 1) /
                                                static_cast<std::int64_t>(L.size()));
      Refrescar();
    }
  }
  // Written through a handle of the drive's root and renamed into place, so that nothing
  // standing at the listing's name (a link out of the drive, a FIFO) is written through, and a
  // pulled stick keeps its old listing whole. A drive that refuses the file (read-only, full)
  // keeps what it had.
  // A stick unmounted meanwhile leaves a bare folder of the system's disk at its mount point:
  // nothing is written there.
  if (unidad.Montaje.empty()) return Tr(u"no está montada");
  const platform::FolderHandle raiz(unidad.Montaje);
  if (!raiz.ok()) return Tr(MensajeError(platform::GetLastError()));
  if (!Entorno->Env->CurrentDrives()->IsMountedFolder(unidad.Montaje, raiz.fd()))
    return Tr(u"ya no está montada en ") + platform::FromUtf8(unidad.Montaje);
  if (!platform::WriteFileAtomic(raiz, NombreListado(), bytes))
    return Tr(MensajeError(platform::GetLastError()));
  return {};
}

std::string TPrograma::RutaListado(const std::string& montaje) {
  return (montaje == "/" ? "" : montaje) + "/" + NombreListado();
}

std::deque<std::unique_ptr<TFRec>> TPrograma::LeerListado(TDHilo& DH) {
  // No listing, or one that cannot be read, counts as an empty one. Only a regular file of a
  // sane size is read: a link, a FIFO or a device at the listing's name, or a huge file, is
  // ignored and said so.
  const THRec unidad = DH.GetAppRec();
  std::string bytes;
  switch (LeerArchivoDeUnidad(Entorno->Env->CurrentDrives(), unidad, NombreListado(),
                              std::chrono::milliseconds(Entorno->TiempoError.load()), &bytes)) {
    case platform::ReadOutcome::kRead:
      return LeerListadoBytes(bytes, FileAppVersion);
    case platform::ReadOutcome::kNotRegular:
      Avisos.push_back(TrFormato(u"El listado de %1 no es un archivo normal (un enlace, una FIFO "
                                 u"o un dispositivo); no se usa.",
                                 {UnidadEnAviso(unidad)}));
      return {};
    case platform::ReadOutcome::kTooLarge:
      Avisos.push_back(TrFormato(u"El listado de %1 es demasiado grande; no se usa.",
                                 {UnidadEnAviso(unidad)}));
      return {};
    case platform::ReadOutcome::kFailed:
      Avisos.push_back(TrFormato(u"El listado de %1 no se puede leer; no se usa.",
                                 {UnidadEnAviso(unidad)}));
      return {};
    case platform::ReadOutcome::kMissing:
      break;
  }
  return {};
}

std::vector<TResultadoListado> TPrograma::Listar(const TUnidades& unidades) {
  std::vector<TResultadoListado> resultados;
  {
    const TBarraOcupada ocupado(*this);
    for (const auto& DH : unidades) {
      TResultadoListado& resultado = resultados.emplace_back();
      resultado.Unidad = DH;
      resultado.Ruta = RutaListado(DH->GetAppRec().Montaje);
      if (DH->GetAppRec().ID == 0) {
        resultado.Motivo = Tr(u"no ha respondido");
        continue;
      }
      try {
        resultado.Motivo = CrearListado(*DH);
        resultado.Escrito = resultado.Motivo.empty();
      } catch (...) {
        // Out of memory: the listings made so far stay; the others are not tried.
        resultado.Motivo = Tr(u"su listado se interrumpió");
        break;
      }
    }
  }
  MostrarAvisos();
  return resultados;
}

void TPrograma::ToolButtonListarClick() {
  TUnidades elegidos;
  // A drive whose probe has not answered is left out without a word.
  for (const auto& hilo : Seleccionados()) {
    if (hilo->GetAppRec().ID != 0) elegidos.push_back(hilo);
  }
  Listar(elegidos);
}
