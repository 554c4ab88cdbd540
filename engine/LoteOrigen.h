// The source's small files read in lots: when the record chosen is a small file and the records
// queued after it are small files for the same destinations, the source opens them together,
// reads them all with one hand-off to its port's thread and checks and closes them together, in
// two turns instead of three turns and a hand-off each. Each file then reaches every destination
// as it would alone: its create, its one write and its close, in the order planned.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "engine/Eleccion.h"
#include "engine/TEspera.h"
#include "records/TFRec.h"

class TDHilo;

// The files of a lot, each with the chain planned for it alone (open, one read, close); the
// read's block is the file's own, as it would be alone.
struct TLoteOrigen {
  struct TArchivo {
    std::unique_ptr<TEspera> Abrir, Leer, Cerrar;
    platform::Handle Handle = platform::kInvalidHandle;
  };
  TLoteOrigen() = default;
  // A lot given up half-way (a file failed, the source did not answer) closes what it holds open.
  ~TLoteOrigen() { Cerrar(); }
  TLoteOrigen(const TLoteOrigen&) = delete;
  TLoteOrigen& operator=(const TLoteOrigen&) = delete;

  // Closes every file still open; a close that fails cancels what is under way on it.
  void Cerrar();

  std::vector<TArchivo> Archivos;
  platform::Env* Env = nullptr;  // set when its files are opened
};

// A step of a lot: its destinations are every file's, the same for all.
class TPasoLoteOrigen : public TEspera {
 public:
  bool BorrarDestino(TIdDestino DH) override;
  void LlenarDList(std::vector<TIdDestino>& DL) override;
  std::shared_ptr<TLoteOrigen> Lote;
};

// Opens every file of the lot, unchanged, and hands all their reads to the port's thread at once.
class TLeerLoteOrigen : public TPasoLoteOrigen {
 public:
  void ExeIO(TContextoIO& C) override;
  // Every file's block, or none: a lot that cannot have them all waits for the pool.
  bool CrearBuf(const std::shared_ptr<TPoolBloques>& pool, std::int64_t MemoriaLibre) override;
  // The read that had not ended when the wait ran out.
  void NombrarFallo() override;

 private:
  bool Leidas = false;
};

// Checks each read's own result and that the file did not change, closes them all, and then
// hands each file to its destinations. A file that fails fails the whole lot, naming it; the
// retry reads each of the lot's files on its own.
class TCerrarLoteOrigen : public TPasoLoteOrigen {
 public:
  void ExeIO(TContextoIO& C) override;
  void OnExeIO() override;
};

// The most small files a lot for DList may take when the pool may lend 2 × B bytes: at most a
// quarter of its blocks, so that a lot, which must have a block for each file at once, always
// gets them; and no more than keeps every destination's backlog below B, so that the lot never
// holds blocks for a destination that a single file's read would have detached as a laggard.
std::size_t ArchivosPorLoteOrigen(std::int64_t B, const std::vector<TIdDestino>& DList,
                                  const TAtraso& atraso);

// Called on the source with its records and queue locked, R just taken from `registros` at
// `posicion`: appends R's chain to `cola`; or, when R and the records that follow it are small
// files for the same destinations, takes those too (up to `maximo` files in all and a block's
// bytes) and appends the lot's read and close instead.
void PlanificarLectura(const TFRec& R, std::deque<std::unique_ptr<TFRec>>& registros,
                       std::size_t posicion, std::size_t maximo, const TDHilo& OD,
                       std::deque<std::unique_ptr<TEspera>>& cola);
