// A destination's read-back of its job, after the job is on the device: each file it received
// is opened from the drive's root without following links, read unbuffered (so that the page
// cache cannot answer for the device) on the worker's port with the same time-out as a write,
// and its fingerprint compared with the one the source read gave. Then the manifest is written
// under a temporary name, renamed and flushed.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/OperacionesDestino.h"
#include "engine/TComprobaciones.h"
#include "engine/TEspera.h"

// One file's read-back, shared by its open, reads and close. The worker's state outlives every
// completion handler, which runs on the worker's thread.
//
// All of a job's reads share the worker's one block: the worker starts the next operation before
// it hands the last one its completion, so each read (and the close, for the last) first feeds
// the hash the bytes the read before it left in the block, and only then reads over them.
struct TComprobacionArchivo {
  TRecibido Recibido;
  TCalculoHuella Calculo;
  TFalla Falla = TFalla::Ninguna;  // Falta or Talla: nothing to read
  std::int64_t Leidos = 0;  // bytes of the file the block holds, not yet hashed
  TComprobaciones* Estado = nullptr;

  void CalcularLeidos();
};

// A step of a read-back: it writes nothing a sync must flush, and the drive shows Verificando.
class TPasoComprobacion : public TEspera {
 public:
  bool Escribe() const override { return false; }
  bool Comprueba() const override { return true; }
};

class TOperacionComprobacion : public TPasoComprobacion {
 public:
  std::shared_ptr<TComprobacionArchivo> Archivo;
};

class TAbrirComprobacion : public TOperacionComprobacion {
 public:
  void ExeIO(TContextoIO& C) override;
};

class TLeerComprobacion : public TOperacionComprobacion {
 public:
  void ExeIO(TContextoIO& C) override;
  // A copy that ends before its planned size differs from the source: the read comes short.
  std::int64_t BytesEsperados() const override { return std::min(Leer, FTalla - FPos); }
  platform::ErrorCode ErrorCorta() const override { return platform::ERROR_HANDLE_EOF; }
  std::int64_t Leer = 0;  // whole sectors of the drive
};

class TCerrarComprobacion : public TOperacionComprobacion {
 public:
  void ExeIO(TContextoIO& C) override;
  void OnExeIO() override;
};

// The read-back of several small files at once, shared by its read and its close: each is
// opened and measured, then all are read with one hand-off to the port's thread (a file of a
// few KiB costs little more to read than that hand-off), each into its own part of the worker's
// block; the close hashes each one, and closes them.
struct TLoteComprobacion {
  struct TArchivo {
    TRecibido Recibido;
    platform::Handle Handle = platform::kInvalidHandle;
    TFalla Falla = TFalla::Ninguna;  // Falta or Talla: nothing to read
    std::int64_t Inicio = 0;         // where its bytes go in the block
    std::int64_t Leer = 0;           // whole sectors of the drive
    platform::Overlapped ORec;
    bool Leido = false;  // its read was handed over
    THuella Huella;      // of the bytes read back
  };
  TLoteComprobacion() = default;
  // A lot given up half-way (its stick failed) closes what it still holds open.
  ~TLoteComprobacion() { Cerrar(); }
  TLoteComprobacion(const TLoteComprobacion&) = delete;
  TLoteComprobacion& operator=(const TLoteComprobacion&) = delete;

  void Cerrar();

  std::vector<TArchivo> Archivos;  // not resized once its reads are handed over
  TComprobaciones* Estado = nullptr;
  platform::Env* Env = nullptr;  // set when its files are opened
};

class TLeerLote : public TPasoComprobacion {
 public:
  void ExeIO(TContextoIO& C) override;
  // A read that never came back is the file the stick did not answer for.
  void NombrarFallo() override;
  std::shared_ptr<TLoteComprobacion> Lote;
};

// A read that failed, or came short (the file shrank since it was measured), fails the stick
// naming its file.
class TCerrarLote : public TPasoComprobacion {
 public:
  void ExeIO(TContextoIO& C) override;
  void OnExeIO() override;
  std::shared_ptr<TLoteComprobacion> Lote;
};

// The start of a check against a stick's manifest: each file it lists is measured on the stick
// (a missing one is found by its open), so that its read-back can be planned; then the worker's
// read-back takes them as the files of a job.
class TMedirComprobacion : public TPasoComprobacion {
 public:
  void ExeIO(TContextoIO& C) override;
  void OnExeIO() override;
  std::vector<TRecibido> Archivos;
  TComprobaciones* Estado = nullptr;
};

// Files of a job that the stick already holds, left uncopied as the same file: its read-back
// checks them too, against the fingerprints its manifest gave them, so that a stick is called
// verified only when every file of its job was read back. Shown as no step of its own.
class TComprobarPresentes : public TEspera {
 public:
  void ExeIO(TContextoIO& C) override;
  void OnExeIO() override;
  bool Escribe() const override { return false; }
  std::vector<TRecibido> Archivos;
  TComprobaciones* Estado = nullptr;
};

// Fails the stick with ERROR_CRC, naming the first file that differed again after its copy
// was made anew.
class TFallarComprobacion : public TPasoComprobacion {
 public:
  void ExeIO(TContextoIO& C) override;
};

// Reads the manifest an earlier job left at the root, if there is one: the new manifest keeps
// what it lists of files this job did not write, so that a job that copied one changed file
// does not leave a manifest that checks that file alone.
class TLeerManifiestoAnterior : public TEspera {
 public:
  void ExeIO(TContextoIO& C) override;
  std::int64_t BytesEsperados() const override {
    return static_cast<std::int64_t>(Anterior->size());
  }
  platform::ErrorCode ErrorCorta() const override { return platform::ERROR_HANDLE_EOF; }
  bool Escribe() const override { return false; }
  std::shared_ptr<std::string> Anterior;  // its text; empty when there is none
};

// Writes the manifest under its temporary name, then renames it and flushes the drive: the
// job's files, then those the earlier manifest lists that are still files on the stick under a
// name the job did not write.
class TEscribirManifiesto : public TEspera {
 public:
  void ExeIO(TContextoIO& C) override;
  std::int64_t BytesEsperados() const override { return static_cast<std::int64_t>(Texto.size()); }
  platform::ErrorCode ErrorCorta() const override { return platform::ERROR_DISK_FULL; }
  bool Escribe() const override { return false; }
  std::vector<TRecibido> Nuevos;
  std::shared_ptr<const std::string> Anterior;
  std::string Texto;
};

class TCerrarManifiesto : public TEspera {
 public:
  void ExeIO(TContextoIO& C) override;
  void OnExeIO() override { Estado->ManifiestoEscrito = true; }
  std::uint32_t Plazo(platform::Env& env, std::uint32_t tiempo_error) const override {
    return PlazoVaciado(env, tiempo_error);
  }
  bool Escribe() const override { return false; }
  TComprobaciones* Estado = nullptr;
};

// The block the read-backs share, from the pool: false while it has none to lend, to be asked
// again on a later turn.
bool ReservarBloque(const std::shared_ptr<TPoolBloques>& pool, std::int64_t MemoriaLibre,
                    TComprobaciones& estado);

// Appends to `cola` the read-backs of the next received files, a few at a time (planned at once,
// twenty thousand small files held 190 MiB of operations), and counts them under way in
// `estado`; the whole read-back counts in its progress from the first call on.
void PlanearTanda(std::uint32_t SectorSize, TComprobaciones& estado,
                  std::deque<std::unique_ptr<TEspera>>& cola);
