// When a destination's job has ended. Its state alone cannot say: before the source has handed
// out the last record, a destination may rest with every byte it was given on the device and
// still get a folder or an empty file. So the job ends once the source rests, two turns after
// the work was queued, and the destination, two turns after that, rests too with everything
// written: done as its state says, or never given anything.
#pragma once

#include <cstdint>

#include "engine/TDHilo.h"

class TFinTrabajo {
 public:
  // Right after the work was queued on `origen`.
  explicit TFinTrabajo(const TDHilo& origen) : vueltas_inicio_(origen.GetVueltas()) {}

  // Called on every timer tick; true once the job of `destino` has ended, with `foto` then its
  // snapshot (done, or idle with nothing counted). A failed or removed destination is for the
  // caller to tell from its state.
  bool Acabado(const TDHilo& origen, const TDHilo& destino, TInstantanea* foto) {
    if (!origen_quieto_ && origen.GetVueltas() >= vueltas_inicio_ + 2 && origen.EnReposo()) {
      origen_quieto_ = true;
      vueltas_destino_ = destino.GetVueltas();
    }
    if (!origen_quieto_ || destino.GetVueltas() < vueltas_destino_ + 2 || !destino.EnReposo())
      return false;
    *foto = destino.GetInstantanea();
    return foto->Estado == TEstado::Terminado ||
           (foto->Estado == TEstado::Reposo && foto->DFin == 0);
  }

 private:
  std::uint64_t vueltas_inicio_;
  bool origen_quieto_ = false;
  std::uint64_t vueltas_destino_ = 0;
};
