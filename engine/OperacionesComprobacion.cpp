/*
 * Reads files back from a stick, compares them with the fingerprints they should have, and writes
 * the checksum manifest. PlanearTanda turns received files into queued steps: a file longer than a
 * block gets an open, a read per block and a close, while shorter ones share a lot with one read
 * and one close. TComprobaciones holds what the steps share: the block, the progress and the lists
 * of results. A missing or differing file is a result and lets the queue go on; another error from
 * the stick fails the operation. The manifest steps read the earlier one, write the merged text
 * and rename it, in that order.
 */
#include "engine/OperacionesComprobacion.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>

#include "engine/Manifiesto.h"
#include "engine/NombreTemporal.h"
#include "engine/OperacionesDestino.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "records/Tallas.h"

namespace {

// The operation shows (and, failing, names) the file as every step of its read-back does.
void Nombrar(TEspera& op, const TRecibido& archivo) {
  op.ONombre = archivo.ONombre;
  op.DNombre = archivo.DNombre;
  op.FTalla = archivo.Talla;
  op.FStr = {archivo.Talla, -1};
}

template <class T>
std::unique_ptr<T> Paso(const std::shared_ptr<TComprobacionArchivo>& archivo) {
  auto op = std::make_unique<T>();
  op->Archivo = archivo;
  Nombrar(*op, archivo->Recibido);
  return op;
}

}  // namespace

// Adds the block read by the previous step to the fingerprint, before the next read overwrites the
// buffer. In a file of three blocks the second read hashes the first block, the third the second,
// and the close the last. Zeroing Leidos keeps a block from being counted twice.
void TComprobacionArchivo::CalcularLeidos() {
  if (Leidos == 0) return;
  Calculo.Agregar(Estado->Buffer, static_cast<std::size_t>(Leidos));
  Estado->Pos.fetch_add(Leidos, std::memory_order_relaxed);
  Leidos = 0;
}

bool ReservarBloque(const std::shared_ptr<TPoolBloques>& pool, std::int64_t MemoriaLibre,
                    TComprobaciones& estado) {
  if (estado.Buffer != nullptr) return true;
  estado.Buffer = pool->Tomar(MemoriaLibre);
  if (estado.Buffer != nullptr) estado.Pool = pool;
  return estado.Buffer != nullptr;
}

void TAbrirComprobacion::ExeIO(TContextoIO& C) {
  // Apart from the folder's open: a root gone ("not found" once its mount is) fails the stick
  // instead of leaving its files missing.
  if (!AbrirRaiz(C)) return Fallar(C);
  const platform::Handle carpeta = CarpetaExistente(C, DNombre);
  if (carpeta != platform::kInvalidHandle) {
    C.IOFile =
        C.Env.CreateFileAt(carpeta, Hoja(DNombre), platform::GENERIC_READ, platform::OPEN_EXISTING,
                           platform::FILE_FLAG_OVERLAPPED | platform::FILE_FLAG_NO_BUFFERING);
  }
  // When the folder is missing C.IOFile keeps the value it came in with, so this step relies on no
  // file being open from before. The last error then comes from the search for the folder.
  if (C.IOFile == platform::kInvalidHandle) {
    // A file gone from the stick differs; anything else the stick says is its error.
    if (platform::GetLastError() != platform::ERROR_FILE_NOT_FOUND &&
        platform::GetLastError() != platform::ERROR_PATH_NOT_FOUND)
      return Fallar(C);
    Archivo->Falla = TFalla::Falta;
    return C.CP.Post(0, 0, nullptr);
  }
  platform::FileAttributeData datos;
  if (!C.Env.GetFileAttributesByHandle(C.IOFile, &datos)) return FallarAbierto(C);
  if (datos.Size != FTalla) {
    // A wrong size settles the matter, so the file is closed unread; the reads and the close
    // already queued still run and see Falla.
    Archivo->Falla = TFalla::Talla;
    CerrarArchivo(C);
    return C.CP.Post(0, 0, nullptr);
  }
  if (!C.Env.BindToPort(C.IOFile, C.CP.shared_from_this())) return FallarAbierto(C);
  C.CP.Post(0, 0, nullptr);
}

void TLeerComprobacion::ExeIO(TContextoIO& C) {
  if (Archivo->Falla != TFalla::Ninguna) {
    // Fin already counts the whole file, so progress must advance by the bytes of a read that is
    // skipped.
    Archivo->Estado->Pos.fetch_add(BytesEsperados(), std::memory_order_relaxed);
    return C.CP.Post(static_cast<std::uint32_t>(BytesEsperados()), 0, nullptr);
  }
  Archivo->CalcularLeidos();
  Archivo->Leidos = BytesEsperados();
  if (!C.Env.ReadFile(C.IOFile, Archivo->Estado->Buffer, static_cast<std::uint32_t>(Leer),
                      &ORec))
    Fallar(C);
}

void TCerrarComprobacion::ExeIO(TContextoIO& C) {
  Archivo->CalcularLeidos();
  CerrarArchivo(C);
  C.CP.Post(0, 0, nullptr);
}

void TCerrarComprobacion::OnExeIO() {
  TComprobaciones& estado = *Archivo->Estado;
  TRecibido recibido = Archivo->Recibido;
  recibido.Falla = Archivo->Falla;
  // The fingerprint is compared only when nothing failed before; for a missing file it would be
  // that of no data and would hide the real cause.
  if (recibido.Falla == TFalla::Ninguna && Archivo->Calculo.Resultado() != recibido.Huella) {
    recibido.Falla = TFalla::Contenido;
  }
  (recibido.Falla == TFalla::Ninguna ? estado.Comprobados : estado.Diferentes)
      .push_back(std::move(recibido));
  --estado.EnCurso;
}

void TLoteComprobacion::Cerrar() {
  for (TArchivo& archivo : Archivos) {
    if (archivo.Handle == platform::kInvalidHandle) continue;
    Env->CloseHandle(archivo.Handle);
    archivo.Handle = platform::kInvalidHandle;
  }
}

namespace {

// Fails the operation with the last error, after closing every file of its lot.
void FallarLote(TContextoIO& C, TLoteComprobacion& lote) {
  // Closing may change the last error, which Fallar reports, so it is kept and put back.
  const platform::ErrorCode code = platform::GetLastError();
  lote.Cerrar();
  platform::SetLastError(code);
  Fallar(C);
}

}  // namespace

// Opens the files of the lot and gathers a read for those worth hashing, then hands the reads over
// together. The records handed over lie inside Archivos, so that vector must not change size until
// the reads have ended.
void TLeerLote::ExeIO(TContextoIO& C) {
  if (!AbrirRaiz(C)) return Fallar(C);
  Lote->Env = &C.Env;
  std::vector<platform::FilePart> lecturas;
  for (TLoteComprobacion::TArchivo& archivo : Lote->Archivos) {
    const TRecibido& recibido = archivo.Recibido;
    // Set before each open so that a failure names the file at fault; after the loop the name goes
    // back to the first.
    Nombrar(*this, recibido);
    const platform::Handle carpeta = CarpetaExistente(C, recibido.DNombre);
    if (carpeta != platform::kInvalidHandle) {
      archivo.Handle = C.Env.CreateFileAt(
          carpeta, Hoja(recibido.DNombre), platform::GENERIC_READ, platform::OPEN_EXISTING,
          platform::FILE_FLAG_OVERLAPPED | platform::FILE_FLAG_NO_BUFFERING);
    }
    if (archivo.Handle == platform::kInvalidHandle) {
      if (platform::GetLastError() != platform::ERROR_FILE_NOT_FOUND &&
          platform::GetLastError() != platform::ERROR_PATH_NOT_FOUND)
        return FallarLote(C, *Lote);
      archivo.Falla = TFalla::Falta;
      continue;
    }
    platform::FileAttributeData datos;
    if (!C.Env.GetFileAttributesByHandle(archivo.Handle, &datos)) return FallarLote(C, *Lote);
    if (datos.Size != recibido.Talla) archivo.Falla = TFalla::Talla;
    // A file of the wrong size or with no bytes gets no read, yet stays open until TCerrarLote
    // closes the lot.
    if (archivo.Falla != TFalla::Ninguna || archivo.Leer == 0) continue;
    if (!C.Env.BindToPort(archivo.Handle, C.CP.shared_from_this())) return FallarLote(C, *Lote);
    archivo.ORec = platform::Overlapped{};
    archivo.ORec.Internal = platform::ERROR_IO_PENDING;
    lecturas.push_back({archivo.Handle, static_cast<char*>(Lote->Estado->Buffer) + archivo.Inicio,
                        static_cast<std::uint32_t>(archivo.Leer), &archivo.ORec});
  }
  Nombrar(*this, Lote->Archivos.front().Recibido);
  if (lecturas.empty()) return C.CP.Post(0, 0, nullptr);
  if (!C.Env.ReadFiles(lecturas, &ORec)) return FallarLote(C, *Lote);
  for (TLoteComprobacion::TArchivo& archivo : Lote->Archivos) {
    // Same conditions as those for gathering a read above; set only once the hand-off has
    // succeeded, so NombrarFallo ignores a lot whose reads never started.
    archivo.Leido = archivo.Handle != platform::kInvalidHandle &&
                    archivo.Falla == TFalla::Ninguna && archivo.Leer > 0;
  }
}

void TLeerLote::NombrarFallo() {
  // Reads record their ends in order: the first whose record is still as it was handed over
  // is the one under way when the wait ran out.
  for (const TLoteComprobacion::TArchivo& archivo : Lote->Archivos) {
    if (archivo.Leido && archivo.ORec.Internal == platform::ERROR_IO_PENDING) {
      return Nombrar(*this, archivo.Recibido);
    }
  }
}

void TCerrarLote::ExeIO(TContextoIO& C) {
  for (TLoteComprobacion::TArchivo& archivo : Lote->Archivos) {
    if (!archivo.Leido) continue;
    Nombrar(*this, archivo.Recibido);
    if (archivo.ORec.Internal != platform::ERROR_SUCCESS) {
      platform::SetLastError(static_cast<platform::ErrorCode>(archivo.ORec.Internal));
      return FallarLote(C, *Lote);
    }
    // The read was rounded up to sectors, so it may bring fewer bytes than asked but not fewer
    // than the file has. With sectors of 512, a file of 700 bytes asks for 1024 and needs 700, and
    // just those are hashed.
    if (static_cast<std::int64_t>(archivo.ORec.InternalHigh) < archivo.Recibido.Talla) {
      platform::SetLastError(platform::ERROR_HANDLE_EOF);
      return FallarLote(C, *Lote);
    }
    archivo.Huella = HuellaDe(static_cast<const char*>(Lote->Estado->Buffer) + archivo.Inicio,
                              static_cast<std::size_t>(archivo.Recibido.Talla));
  }
  Lote->Cerrar();
  for (const TLoteComprobacion::TArchivo& archivo : Lote->Archivos) {
    Lote->Estado->Pos.fetch_add(archivo.Recibido.Talla, std::memory_order_relaxed);
  }
  C.CP.Post(0, 0, nullptr);
}

void TCerrarLote::OnExeIO() {
  TComprobaciones& estado = *Lote->Estado;
  for (TLoteComprobacion::TArchivo& archivo : Lote->Archivos) {
    TRecibido recibido = archivo.Recibido;
    recibido.Falla = archivo.Falla;
    // An empty file has no read, so finding it with size 0 is enough for it to pass.
    if (archivo.Leido && archivo.Huella != recibido.Huella) recibido.Falla = TFalla::Contenido;
    (recibido.Falla == TFalla::Ninguna ? estado.Comprobados : estado.Diferentes)
        .push_back(std::move(recibido));
    --estado.EnCurso;
  }
}

void TMedirComprobacion::ExeIO(TContextoIO& C) {
  if (!AbrirRaiz(C)) return Fallar(C);
  for (TRecibido& archivo : Archivos) {
    platform::FileAttributeData datos;
    // Replaces each file's Talla with the size found on the stick, so the size check of the later
    // open can differ only if the file changes in between.
    if (C.Env.GetFileAttributesExAt(C.Sesion.Raiz, archivo.DNombre, &datos)) {
      // A folder at the name: its open as a file fails the stick, naming it.
      archivo.Talla = (datos.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : datos.Size;
    } else if (platform::GetLastError() == platform::ERROR_FILE_NOT_FOUND ||
               platform::GetLastError() == platform::ERROR_PATH_NOT_FOUND) {
      // Left for the read-back, whose open finds the file gone and records it as Falta.
      archivo.Talla = 0;
    } else {
      DNombre = archivo.DNombre;
      return Fallar(C);
    }
  }
  C.CP.Post(0, 0, nullptr);
}

void TMedirComprobacion::OnExeIO() {
  Estado->SoloComprobar = true;
  Estado->Archivos.store(static_cast<std::int64_t>(Archivos.size()), std::memory_order_relaxed);
  Estado->Recibidos.assign(std::make_move_iterator(Archivos.begin()),
                           std::make_move_iterator(Archivos.end()));
  Estado->Contados = 0;
}

void TComprobarPresentes::ExeIO(TContextoIO& C) { C.CP.Post(0, 0, nullptr); }

void TComprobarPresentes::OnExeIO() {
  // Ahead of the job's first write: the job starts here, and what the last one's read-back
  // showed no longer holds.
  if (!Estado->Pendiente()) Estado->Empezar();
  Estado->Archivos.fetch_add(static_cast<std::int64_t>(Archivos.size()),
                             std::memory_order_relaxed);
  Estado->Recibidos.insert(Estado->Recibidos.end(), std::make_move_iterator(Archivos.begin()),
                           std::make_move_iterator(Archivos.end()));
}

void TFallarComprobacion::ExeIO(TContextoIO& C) {
  // Reads nothing: it ends through the port as a failure, with ERROR_CRC as its error.
  C.CP.PostFailure(0, 0, nullptr, platform::ERROR_CRC);
}

void TLeerManifiestoAnterior::ExeIO(TContextoIO& C) {
  if (!AbrirRaiz(C)) return Fallar(C);
  // Opened beneath the root without following links: a link or a device at the name fails the
  // stick here, as it would fail the manifest's rename.
  C.IOFile = C.Env.CreateFileAt(C.Sesion.Raiz, kNombreManifiesto, platform::GENERIC_READ,
                                platform::OPEN_EXISTING, platform::FILE_FLAG_OVERLAPPED);
  platform::FileAttributeData datos;
  if (C.IOFile == platform::kInvalidHandle) {
    if (platform::GetLastError() != platform::ERROR_FILE_NOT_FOUND) return Fallar(C);
  } else if (!C.Env.GetFileAttributesByHandle(C.IOFile, &datos)) {
    return FallarAbierto(C);
  } else if ((datos.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0 && datos.Size > 0 &&
             datos.Size <= static_cast<std::int64_t>(platform::kMaxOwnFileBytes)) {
    // Sized before the read, which fills it after this method returns; the file stays open until
    // TEscribirManifiesto closes it.
    Anterior->resize(static_cast<std::size_t>(datos.Size));
    if (!C.Env.BindToPort(C.IOFile, C.CP.shared_from_this()) ||
        !C.Env.ReadFile(C.IOFile, Anterior->data(), static_cast<std::uint32_t>(Anterior->size()),
                        &ORec))
      return FallarAbierto(C);
    return;
  }
  // Reached with no manifest, or with a folder, an empty file or one above the limit at its name:
  // Anterior is left unfilled and the step completes by itself.
  C.CP.Post(0, 0, nullptr);
}

namespace {

// The job's files, then each file the earlier manifest lists under a name the job did not
// write (names compared as a stick that folds case would) that is still a file on the stick.
std::vector<TRecibido> Fusionar(TContextoIO& C, std::vector<TRecibido> nuevos,
                                std::string_view anterior) {
  struct Menor {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
      return CompararNombres(a, b) < 0;
    }
  };
  std::set<std::u16string, Menor> escritos;
  for (const TRecibido& archivo : nuevos) escritos.insert(archivo.DNombre);
  for (TRecibido& archivo : LeerManifiesto(anterior).Archivos) {
    // The insert rejects names the job wrote and repeats within the earlier manifest, where the
    // first line wins. If the job wrote A.txt, an earlier a.txt is dropped. A file that is kept
    // carries its old fingerprint over without being read again.
    if (EsManifiesto(archivo.DNombre) || !escritos.insert(archivo.DNombre).second) continue;
    platform::FileAttributeData datos;
    if (C.Env.GetFileAttributesExAt(C.Sesion.Raiz, archivo.DNombre, &datos) &&
        (datos.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0) {
      nuevos.push_back(std::move(archivo));
    }
  }
  return nuevos;
}

}  // namespace

void TEscribirManifiesto::ExeIO(TContextoIO& C) {
  CerrarArchivo(C);  // the earlier manifest's, read
  if (!AbrirRaiz(C)) return Fallar(C);
  // Texto is a member because the write goes on using its bytes after this method returns.
  Texto = TextoManifiesto(Fusionar(C, std::move(Nuevos), *Anterior));
  const std::u16string temporal = NombreTemporal(kNombreManifiesto);
  // CREATE_NEW fails on a name that exists, so what an interrupted job left is removed first.
  BorrarArchivo(C.Env, C.Sesion.Raiz, temporal);
  C.IOFile = C.Env.CreateFileAt(C.Sesion.Raiz, temporal, platform::GENERIC_WRITE,
                                platform::CREATE_NEW, platform::FILE_FLAG_OVERLAPPED);
  if (C.IOFile == platform::kInvalidHandle) return Fallar(C);
  C.Sesion.Temporal = temporal;
  if (!C.Env.BindToPort(C.IOFile, C.CP.shared_from_this()) ||
      !C.Env.WriteFile(C.IOFile, Texto.data(), static_cast<std::uint32_t>(Texto.size()), &ORec))
    return Fallar(C);
}

void TCerrarManifiesto::ExeIO(TContextoIO& C) {
  // Emptied before the close, so that a failure below leaves no stale handle to close again.
  const platform::Handle archivo = std::exchange(C.IOFile, platform::kInvalidHandle);
  // The rename comes after the close, so the final name never shows a manifest still being
  // written.
  if (!C.Env.CloseHandle(archivo) ||
      !C.Env.MoveFileAt(C.Sesion.Raiz, C.Sesion.Temporal, kNombreManifiesto))
    return Fallar(C);
  C.Sesion.Temporal.clear();
  if (!C.Env.FlushVolume(C.Sesion.Raiz, &ORec)) Fallar(C);
}

namespace {

// Appends the read-back of one received file to `cola`, and counts it under way in `estado`.
void PlanearComprobacion(const TRecibido& recibido, std::uint32_t SectorSize,
                         TComprobaciones& estado, std::deque<std::unique_ptr<TEspera>>& cola) {
  auto archivo = std::make_shared<TComprobacionArchivo>();
  archivo->Recibido = recibido;
  // A plain pointer, so estado must outlive the queued steps; the same holds for a lot.
  archivo->Estado = &estado;
  cola.push_back(Paso<TAbrirComprobacion>(archivo));
  // A file of two and a half blocks gets three reads, at 0, 1 and 2 blocks; the last is rounded up
  // to whole sectors. FStr's second number is the percentage before the read: 0, 40 and 80.
  for (std::int64_t pos = 0; pos < recibido.Talla; pos += kBloque) {
    auto leer = Paso<TLeerComprobacion>(archivo);
    const std::int64_t resto = std::min(kBloque, recibido.Talla - pos);
    leer->Leer = RedondearTalla(SectorSize, resto);
    leer->Bloque = leer->Leer;
    leer->FPos = pos;
    leer->SetOverlappedPos(pos);
    leer->FStr = {recibido.Talla, static_cast<std::int32_t>(pos * 100 / recibido.Talla)};
    cola.push_back(std::move(leer));
  }
  cola.push_back(Paso<TCerrarComprobacion>(archivo));
  ++estado.EnCurso;
}

// Appends the read and the close of `lote` to `cola`, if it holds any file, and starts anew.
void PlanearLote(std::shared_ptr<TLoteComprobacion>& lote,
                 std::deque<std::unique_ptr<TEspera>>& cola) {
  if (!lote) return;
  auto leer = std::make_unique<TLeerLote>();
  auto cerrar = std::make_unique<TCerrarLote>();
  leer->Lote = lote;
  cerrar->Lote = lote;
  Nombrar(*leer, lote->Archivos.front().Recibido);
  Nombrar(*cerrar, lote->Archivos.front().Recibido);
  cola.push_back(std::move(leer));
  cola.push_back(std::move(cerrar));
  // The two steps keep the lot alive; the caller's empty pointer makes the next short file start
  // another.
  lote.reset();
}

}  // namespace

void PlanearTanda(std::uint32_t SectorSize, TComprobaciones& estado,
                  std::deque<std::unique_ptr<TEspera>>& cola) {
  std::deque<TRecibido>& recibidos = estado.Recibidos;
  // The first Contados files were added to Fin by an earlier call and must not be added twice.
  for (std::size_t i = estado.Contados; i < recibidos.size(); ++i) {
    estado.Fin.fetch_add(recibidos[i].Talla, std::memory_order_relaxed);
  }
  constexpr std::size_t kArchivosPorTanda = 256;
  const std::size_t tanda = std::min(recibidos.size(), kArchivosPorTanda);
  // A file of one block goes into the lot being filled, as long as the lot's reads fit the
  // block; a longer one is read back on its own, in blocks.
  std::shared_ptr<TLoteComprobacion> lote;
  std::int64_t ocupado = 0;  // of the block, by the lot's reads
  for (std::size_t i = 0; i < tanda; ++i) {
    const std::int64_t leer = RedondearTalla(SectorSize, recibidos[i].Talla);
    if (leer > kBloque) {
      PlanearLote(lote, cola);
      PlanearComprobacion(recibidos[i], SectorSize, estado, cola);
      continue;
    }
    // Either limit ends the lot: after reads filling 60 per cent of the block, one needing 50
    // starts a new lot at offset 0.
    if (lote && (lote->Archivos.size() == kArchivosPorLote || ocupado + leer > kBloque))
      PlanearLote(lote, cola);
    if (!lote) {
      lote = std::make_shared<TLoteComprobacion>();
      lote->Estado = &estado;
      ocupado = 0;
    }
    TLoteComprobacion::TArchivo archivo;
    archivo.Recibido = recibidos[i];
    archivo.Inicio = ocupado;
    archivo.Leer = leer;
    ocupado += leer;
    lote->Archivos.push_back(std::move(archivo));
    ++estado.EnCurso;
  }
  PlanearLote(lote, cola);
  recibidos.erase(recibidos.begin(), recibidos.begin() + static_cast<std::ptrdiff_t>(tanda));
  // What remains has been counted above. Of 300 files 256 are planned and 44 stay, so Contados is
  // 44 and the next call starts counting with the files added behind them.
  estado.Contados = recibidos.size();
}
