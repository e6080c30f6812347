// Exact time: the runtime counts in integer microseconds so that every instant
// (a tween's end, a timer tick, an input) is represented without rounding drift.
#pragma once

#include <cmath>
#include <cstdint>

#include "seams/micros.hpp"

namespace qwel {

constexpr Micros kMicrosPerMilli = 1000;
constexpr Micros kMicrosPerSecond = 1000000;

// Durations in the game are written in seconds or milliseconds; both convert to
// the nearest microsecond once, when a request is made.
inline Micros secondsToMicros(double seconds) {
  return static_cast<Micros>(std::llround(seconds * static_cast<double>(kMicrosPerSecond)));
}
inline Micros millisToMicros(double millis) {
  return static_cast<Micros>(std::llround(millis * static_cast<double>(kMicrosPerMilli)));
}
inline double microsToMillis(Micros t) { return static_cast<double>(t) / static_cast<double>(kMicrosPerMilli); }
inline double microsToSeconds(Micros t) { return static_cast<double>(t) / static_cast<double>(kMicrosPerSecond); }

}  // namespace qwel
