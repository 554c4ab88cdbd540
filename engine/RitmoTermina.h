// The pace a finish time is reckoned from: bytes over the last stretch of work, not counting
// the wait before the first byte moved nor any stall longer than a few seconds (a stick in the
// queue, a paused job, a device that stopped answering for a while). The speed shown is the
// last ticks'; a finish time from it swings with every pause and every burst into the cache.
#pragma once

#include <cstdint>
#include <deque>

class TRitmoTermina {
 public:
  // A stall up to this long is part of the pace (a sync, the next block's wait); longer ones
  // are left out.
  static constexpr std::int64_t kParadaMs = 5000;
  // The stretch of work the pace is taken over, and the least needed to give one.
  static constexpr std::int64_t kVentanaMs = 30000;
  static constexpr std::int64_t kMinimoMs = 2000;

  // One timer tick of `intervalo_ms` after which `pos` bytes were moved in all. A position
  // lower than the last starts afresh (a new job).
  void Muestra(std::int64_t pos, std::int64_t intervalo_ms);
  // Bytes a second over the window; 0 while less than kMinimoMs of work was seen.
  std::int64_t BytesSegundo() const;

 private:
  struct TPunto {
    std::int64_t Ms;  // time of work, stalls left out
    std::int64_t Pos;
  };
  std::deque<TPunto> puntos_;
  std::int64_t ms_ = 0;
  std::int64_t parada_ms_ = 0;  // the stall under way: counted only if work resumes soon
  std::int64_t ultima_ = -1;    // the last position seen; -1: none yet
};
