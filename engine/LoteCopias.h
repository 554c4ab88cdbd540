// A destination's small files written in lots: when its queue holds the create, the one write
// and the close of several small files of one folder, one after the other, the worker makes
// them all, hands all their writes to its port's thread at once, and then closes them all, in
// two turns and one hand-off instead of three turns and a hand-off each.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "engine/TEspera.h"

// The files of a lot, each with the operations the source queued for it.
struct TLoteCopias {
  struct TArchivo {
    std::unique_ptr<TEspera> Crear, Escribir, Cerrar;
  };
  std::vector<TArchivo> Archivos;
};

// Makes every copy of the lot under its temporary name (each joins the session's lot) and
// queues their writes as one batch. Its progress is every write's.
class TEscribirLote : public TEspera {
 public:
  void ExeIO(TContextoIO& C) override;
  // The write that had not ended when the wait ran out; else the one that failed to start.
  void NombrarFallo() override;
  bool TieneBloques() const override { return true; }
  std::shared_ptr<TLoteCopias> Lote;

 private:
  bool Escritas = false;
};

// Checks each write's own result, then gives each copy its times and final name, in order.
class TCerrarLoteCopias : public TEspera {
 public:
  void ExeIO(TContextoIO& C) override;
  void RegistrosCerrados(const std::function<void(const TEspera&)>& cerrado) const override;
  bool TieneBloques() const override { return true; }
  std::shared_ptr<TLoteCopias> Lote;
};

// Called with the destination's queue locked, `siguiente` just taken from its head. When it and
// the operations behind it are the whole copy of small files of one folder, takes them (and the
// following small files of that folder, up to a lot) out of the queue: `siguiente` becomes the
// lot's write and its close goes to the head of the queue. Returns the queued bytes (Cache) of
// the operations taken besides `siguiente`.
std::int64_t FormarLote(std::deque<std::unique_ptr<TEspera>>& cola,
                        std::unique_ptr<TEspera>& siguiente);
