/*
 * Keeps a sliding window of points, each a position against a clock of working time, and takes the
 * pace from its first and last points.
 */
#include "engine/RitmoTermina.h"

void TRitmoTermina::Muestra(std::int64_t pos, std::int64_t intervalo_ms) {
  if (pos < ultima_) {
    puntos_.clear();
    ms_ = 0;
    parada_ms_ = 0;
  }
  const bool movio = ultima_ >= 0 && pos > ultima_;
  ultima_ = pos;
  if (puntos_.size() <= 1 && !movio) {
    // The start: time counts from the last tick before anything moved.
    puntos_.assign(1, {0, pos});
    return;
  }
  if (!movio) {
    parada_ms_ += intervalo_ms;
    return;
  }
  // With ticks of 1000 ms, a stall of 5 ticks adds 5000 + 1000 ms to the clock, while one of 6
  // ticks adds only the 1000.
  ms_ += (parada_ms_ <= kParadaMs ? parada_ms_ : 0) + intervalo_ms;
  parada_ms_ = 0;
  puntos_.push_back({ms_, pos});
  while (puntos_.size() > 2 && puntos_[1].Ms <= ms_ - kVentanaMs) puntos_.pop_front();
}

std::int64_t TRitmoTermina::BytesSegundo() const {
  if (puntos_.size() < 2) return 0;
  const TPunto& primero = puntos_.front();
  const TPunto& ultimo = puntos_.back();
  const std::int64_t ms = ultimo.Ms - primero.Ms;
  if (ms < kMinimoMs) return 0;
  return (ultimo.Pos - primero.Pos) * 1000 / ms;
}
