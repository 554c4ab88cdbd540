// The source detaches a destination that lags behind from the file it is reading, even in the
// middle of it: the destination keeps what it was handed and suspends its copy, and the rest of
// the file is read again for it alone later. The block buffers it would have held go to the
// destinations that keep up, so a slow stick never sets the pace of the fast ones.
#include <algorithm>
#include <typeinfo>

#include "engine/Eleccion.h"
#include "engine/LoteOrigen.h"
#include "engine/OperacionesDestino.h"
#include "engine/OperacionesOrigen.h"
#include "engine/Planificacion.h"
#include "engine/TDHilo.h"

// Called with IOList locked, before its head is taken. Returns whether the head read waits: a
// block read for destinations that all have the read-ahead queued would only wait in their
// queues, so the read waits instead, and the pool's blocks stay with the sticks that move and
// their read-backs.
bool TDHilo::DesprenderRezagados() {
  auto& cola = IOList.SinBloqueo();
  TEspera* cabeza = cola.empty() ? nullptr : cola.front().get();
  auto* lectura = dynamic_cast<TLeerArchivo*>(cabeza);
  const bool lote = dynamic_cast<const TLeerLoteOrigen*>(cabeza) != nullptr;
  if (lectura == nullptr && !lote) return false;  // nothing of a file is left to hand out
  std::vector<TIdDestino> destinos;
  cabeza->LlenarDList(destinos);
  if (destinos.empty()) return false;
  const std::int64_t B = Presupuesto(*Entorno);
  const auto atraso = [this](TIdDestino id) { return AtrasoDe(id); };
  // B of 0: the pool itself says when a block can be had.
  const std::int64_t adelanto = Adelanto(B);
  const auto todos_atrasados = [&](const std::vector<TIdDestino>& DL) {
    return B > 0 && std::all_of(DL.begin(), DL.end(),
                                [&](TIdDestino id) { return atraso(id) >= adelanto; });
  };
  // A lot of small files was planned only while it kept every destination's backlog below B:
  // it detaches nobody, and only waits.
  if (lote) return todos_atrasados(destinos);
  std::vector<TIdDestino> fuera = Rezagados(destinos, B, atraso);
  const auto* en_curso = dynamic_cast<const TLeerArchivo*>(IOLast.get());
  if (fuera.empty()) {
    if (!todos_atrasados(destinos)) return false;
    // The source reads one file at a time: a read that waits for its destinations holds every
    // record queued behind it. It is left, for all its destinations, and its rest read for them
    // later, once as many destinations of those records are about to run dry as it serves: a
    // block read for more sticks is worth more of the pool, and a few fast sticks at their
    // read-ahead wait only briefly. A block under way is handed out first, so that none is read
    // twice for this.
    if (en_curso != nullptr ||
        !EsperanOtros(*FList.Bloquear(), adelanto, atraso, destinos.size()))
      return true;
    fuera = destinos;
  }

  // Where the detached copies stop: the open under way has reached nobody yet; a read under way
  // has not been handed out, so its block is the first they lack; else the head read's is.
  const TEspera& ultimo = *IOLast;
  const bool abriendo = typeid(ultimo) == typeid(TAbrirArchivo);
  const std::int64_t desde = abriendo ? lectura->Desde : en_curso ? en_curso->FPos : lectura->FPos;
  // Queued writes are dropped only for the others' sake: dropped when nobody stays with the
  // file, they would leave its destinations below the budget at once, and its rest would be
  // chosen again and again with nothing gained.
  const bool retirar = fuera.size() < destinos.size();
  // Destinations whose copies stop at the same place share one rest, read once for them all.
  std::vector<std::pair<std::int64_t, std::vector<TIdDestino>>> restos;
  for (TIdDestino id : fuera) {
    const std::int64_t parada = Desprender(id, *lectura, desde, abriendo, retirar);
    const auto resto = std::find_if(restos.begin(), restos.end(),
                                    [&](const auto& r) { return r.first == parada; });
    if (resto == restos.end()) {
      restos.push_back({parada, {id}});
    } else {
      resto->second.push_back(id);
    }
  }
  std::int64_t releido = 0;
  for (auto& [parada, ids] : restos) {
    releido += lectura->FTalla - parada;
    LeerResto(*lectura, parada, std::move(ids));
  }

  std::vector<TIdDestino> quedan;
  lectura->LlenarDList(quedan);
  if (quedan.empty()) {
    const std::int64_t lectura_talla = lectura->FTalla;
    lectura = nullptr;  // destroyed with the reads below
    // Nobody is left to read the file for: its reads go, its close still ends the source's open.
    std::int64_t sin_leer = 0;
    std::erase_if(cola, [&](const std::unique_ptr<TEspera>& op) {
      if (dynamic_cast<const TLeerArchivo*>(op.get()) == nullptr) return false;
      sin_leer += op->BufBytes;
      return true;
    });
    AddDFin(-sin_leer);
    // The rest is read once, later instead of now: only the block under way, and the blocks
    // dropped from the destinations' queues, are read twice.
    releido -= lectura_talla - desde;
    if (en_curso != nullptr) releido += en_curso->BufBytes;
  }
  Releido.fetch_add(releido, std::memory_order_relaxed);
  return !quedan.empty() && todos_atrasados(quedan);
}

// Takes `id` out of the file's operations and, with `retirar`, drops its writes of the file not
// yet started, so that the blocks they hold go back to the pool; closes its copy as it then
// stands. Returns where the rest of the file begins for it.
std::int64_t TDHilo::Desprender(TIdDestino id, const TLeerArchivo& lectura, std::int64_t desde,
                                bool abriendo, bool retirar) {
  IOLast->BorrarDestino(id);
  for (auto& op : IOList.SinBloqueo()) op->BorrarDestino(id);
  if (abriendo) return desde;
  const std::shared_ptr<TDHilo> DH = Destino(id);
  if (!DH) return desde;
  const std::int64_t retirada = retirar ? DH->RetirarEscrituras(lectura.DNombre) : -1;
  if (retirada >= 0) desde = std::min(desde, retirada);
  // A copy with nothing written yet is deleted, and made anew later.
  std::unique_ptr<TEspera> cierre;
  if (desde > 0) {
    cierre = std::make_unique<TSuspenderArchivo>();
  } else {
    cierre = std::make_unique<TCerrarArchivoIncompleto>();
  }
  cierre->ONombre = lectura.ONombre;
  cierre->DNombre = lectura.DNombre;
  DH->AgregarIO(std::move(cierre));
  return desde;
}

// Queues the rest of the file from `desde` for `ids` at the front, to be read as soon as their
// backlogs allow.
void TDHilo::LeerResto(const TLeerArchivo& lectura, std::int64_t desde,
                       std::vector<TIdDestino> ids) {
  std::unique_ptr<TFRec> resto = RegistroDe(lectura);
  resto->Huella = lectura.Huella;
  resto->Desde = desde;
  resto->DList = std::move(ids);
  AddDFin(resto->DTalla(GetAppRec().SectorSize));
  FList.Bloquear()->push_front(std::move(resto));
}
