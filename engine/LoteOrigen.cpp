/*
 * Groups a run of small source files into one read step and one close step, which replace the
 * separate open, read and close of each. PlanificarLectura builds the pair around one shared
 * TLoteOrigen, which keeps each file's own three operations. TLeerLoteOrigen opens the files and
 * hands over the reads; TCerrarLoteOrigen, which must run after it, checks and closes them, and
 * its OnExeIO runs that of the files' own operations. The shared lot owns the open handles, so
 * dropping both steps half-way closes them.
 */
#include "engine/LoteOrigen.h"

#include <algorithm>

#include "engine/OperacionesDestino.h"
#include "engine/OperacionesOrigen.h"
#include "engine/Planificacion.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "records/Tallas.h"

namespace {

// A file whose whole copy is one create, one write and one close on every destination.
bool Pequeno(const TFRec& R) {
  // PlanificarLectura moves exactly three operations out of a file's chain, so a record let in
  // here must plan to one open, one read and one close.
  return !(R.Atributos & platform::FILE_ATTRIBUTE_DIRECTORY) && R.Talla > 0 &&
         R.Talla < kBloque && R.Desde == 0 && !R.Solo;
}

}  // namespace

void TLoteOrigen::Cerrar() {
  for (TArchivo& archivo : Archivos) {
    if (archivo.Handle == platform::kInvalidHandle) continue;
    if (!Env->CloseHandle(archivo.Handle)) Env->CancelIo(archivo.Handle);
    // Lets the destructor call this again after a normal close without closing a handle twice.
    archivo.Handle = platform::kInvalidHandle;
  }
}

bool TPasoLoteOrigen::BorrarDestino(TIdDestino DH) {
  bool estaba = false;
  for (TLoteOrigen::TArchivo& archivo : Lote->Archivos) {
    for (TEspera* op : {archivo.Abrir.get(), archivo.Leer.get(), archivo.Cerrar.get()}) {
      // The call stands before the ||, so each operation drops the destination even once one has
      // reported it.
      estaba = op->BorrarDestino(DH) || estaba;
    }
  }
  return estaba;
}

void TPasoLoteOrigen::LlenarDList(std::vector<TIdDestino>& DL) {
  Lote->Archivos.front().Leer->LlenarDList(DL);
}

bool TLeerLoteOrigen::CrearBuf(const std::shared_ptr<TPoolBloques>& pool,
                               std::int64_t MemoriaLibre) {
  for (TLoteOrigen::TArchivo& archivo : Lote->Archivos) {
    if (archivo.Leer->CrearBuf(pool, MemoriaLibre)) continue;
    for (TLoteOrigen::TArchivo& tomado : Lote->Archivos) tomado.Leer->SoltarBuf();
    return false;
  }
  return true;
}

void TLeerLoteOrigen::ExeIO(TContextoIO& C) {
  Lote->Env = &C.Env;
  std::vector<platform::FilePart> lecturas;
  lecturas.reserve(Lote->Archivos.size());
  for (TLoteOrigen::TArchivo& archivo : Lote->Archivos) {
    archivo.Handle = AbrirOrigen(C, *archivo.Abrir);
    if (archivo.Handle == platform::kInvalidHandle) {
      Mostrar(*this, *archivo.Abrir);
      return Fallar(C);
    }
    TEspera& lectura = *archivo.Leer;
    // Set before the hand-off so that NombrarFallo can tell the reads that ended from those that
    // did not.
    lectura.ORec.Internal = platform::ERROR_IO_PENDING;
    lecturas.push_back({archivo.Handle, lectura.Buf, static_cast<std::uint32_t>(lectura.BufBytes),
                        &lectura.ORec});
  }
  if (!C.Env.ReadFiles(lecturas, &ORec)) return Fallar(C);
  Leidas = true;
}

void TLeerLoteOrigen::NombrarFallo() {
  if (!Leidas) return;
  // Reads record their ends in order: the first whose record is still as it was handed over is
  // the one under way when the wait ran out.
  for (const TLoteOrigen::TArchivo& archivo : Lote->Archivos) {
    if (archivo.Leer->ORec.Internal == platform::ERROR_IO_PENDING) {
      return Mostrar(*this, *archivo.Abrir);
    }
  }
}

void TCerrarLoteOrigen::ExeIO(TContextoIO& C) {
  BufBytes = 0;
  for (TLoteOrigen::TArchivo& archivo : Lote->Archivos) {
    // SinCambios needs the handle open, so the lot is closed only after the last file has passed.
    if (!archivo.Leer->TransferenciaCompleta() ||
        !SinCambios(C.Env, archivo.Handle, *archivo.Cerrar)) {
      Mostrar(*this, *archivo.Abrir);
      return Fallar(C);
    }
    // The source's progress: the blocks it read, as each file's read alone would add them.
    BufBytes += archivo.Leer->BufBytes;
  }
  Lote->Cerrar();
  C.CP.Post(0, 0, nullptr);
}

void TCerrarLoteOrigen::OnExeIO() {
  for (TLoteOrigen::TArchivo& archivo : Lote->Archivos) {
    archivo.Abrir->OnExeIO();
    archivo.Leer->OnExeIO();
    archivo.Cerrar->OnExeIO();
  }
}

std::size_t ArchivosPorLoteOrigen(std::int64_t B, const std::vector<TIdDestino>& DList,
                                  const TAtraso& atraso) {
  std::int64_t mayor = 0;
  for (TIdDestino id : DList) mayor = std::max(mayor, atraso(id));
  // The -1 keeps the worst backlog plus a block per file strictly below B. With B at 32 blocks and
  // a worst backlog of 20, the last two terms give 16 and 11, so at most 11 files; a backlog of B
  // or more ends as 0 through the clamp below.
  const std::int64_t archivos = std::min({static_cast<std::int64_t>(kArchivosPorLote),
                                          B / (2 * kBloque), (B - mayor - 1) / kBloque});
  return static_cast<std::size_t>(std::max<std::int64_t>(0, archivos));
}

void PlanificarLectura(const TFRec& R, std::deque<std::unique_ptr<TFRec>>& registros,
                       std::size_t posicion, std::size_t maximo, const TDHilo& OD,
                       std::deque<std::unique_ptr<TEspera>>& cola) {
  std::size_t fin = posicion;
  if (Pequeno(R)) {
    std::int64_t bytes = R.Talla;
    // R is no longer in registros, hence the + 1: with maximo 3 at most two records are taken
    // here, and with 0 or 1 none, which leaves R to be planned alone.
    while (fin < registros.size() && fin - posicion + 1 < maximo) {
      const TFRec& siguiente = *registros[fin];
      if (!Pequeno(siguiente) || siguiente.DList != R.DList ||
          bytes + siguiente.Talla > kBytesPorLote)
        break;
      bytes += siguiente.Talla;
      ++fin;
    }
  }
  if (fin == posicion) return LlenarIOList(R, OD, cola);

  auto lote = std::make_shared<TLoteOrigen>();
  const auto agregar = [&](const TFRec& FR) {
    std::deque<std::unique_ptr<TEspera>> cadena;  // open, read, close
    LlenarIOList(FR, OD, cadena);
    lote->Archivos.push_back(
        {std::move(cadena[0]), std::move(cadena[1]), std::move(cadena[2])});
  };
  agregar(R);
  for (std::size_t i = posicion; i < fin; ++i) agregar(*registros[i]);
  // Only now, since agregar reads the records that this destroys.
  registros.erase(registros.begin() + static_cast<std::ptrdiff_t>(posicion),
                  registros.begin() + static_cast<std::ptrdiff_t>(fin));
  auto leer = std::make_unique<TLeerLoteOrigen>();
  auto cerrar = std::make_unique<TCerrarLoteOrigen>();
  Mostrar(*leer, *lote->Archivos.front().Abrir);
  Mostrar(*cerrar, *lote->Archivos.front().Abrir);
  leer->Lote = lote;
  cerrar->Lote = std::move(lote);
  cola.push_back(std::move(leer));
  cola.push_back(std::move(cerrar));
}
