// The pace a finish time is reckoned from leaves out the wait before the first byte, long
// stalls and a job before the last, and follows a change of speed within its window.
#include "engine/RitmoTermina.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t kTickMs = 300;

struct Tramo {
  int ticks;
  std::int64_t bytes_por_tick;  // -1: the position starts again from 0 (a new job)
};

TEST(RitmoTermina, PaceOfTheLastStretchOfWork) {
  const struct {
    const char* nombre;
    std::vector<Tramo> tramos;
    std::int64_t bytes_segundo;
  } casos[] = {
      {"a wait before the first byte is no part of it", {{20, 0}, {40, 300000}}, 1000000},
      {"a long stall is left out", {{20, 300000}, {30, 0}, {20, 300000}}, 1000000},
      // 12 MB over 6 + 3 + 6 seconds.
      {"a stall of a few seconds is part of it", {{20, 300000}, {10, 0}, {20, 300000}}, 800000},
      {"only the last 30 seconds count", {{100, 300000}, {100, 30000}}, 100000},
      {"less than two seconds of work gives none", {{10, 0}, {5, 300000}}, 0},
      {"a new job starts afresh", {{100, 300000}, {1, -1}, {20, 30000}}, 100000},
      {"nothing moved gives none", {{50, 0}}, 0},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    TRitmoTermina ritmo;
    std::int64_t pos = 0;
    ritmo.Muestra(pos, kTickMs);  // the worker's first tick, idle
    for (const Tramo& tramo : caso.tramos) {
      for (int i = 0; i < tramo.ticks; ++i) {
        pos = tramo.bytes_por_tick < 0 ? 0 : pos + tramo.bytes_por_tick;
        ritmo.Muestra(pos, kTickMs);
      }
    }
    EXPECT_EQ(ritmo.BytesSegundo(), caso.bytes_segundo);
  }
}

}  // namespace
