// Exact time: the runtime counts in integer microseconds so that every instant
// (a tween's end, a timer tick, an input) is represented without rounding drift.
#pragma once

#include "runtime/rounding.hpp"
#include "seams/micros.hpp"

namespace qwel {

constexpr Micros kMicrosPerMilli = 1000;
constexpr Micros kMicrosPerSecond = 1000000;

// Durations in the game are written in seconds or milliseconds; both convert to
// the nearest microsecond once, when a request is made.
inline Micros secondsToMicros(double seconds) {
  return roundHalfAway(seconds * static_cast<double>(kMicrosPerSecond));
}
inline Micros millisToMicros(double millis) {
  return roundHalfAway(millis * static_cast<double>(kMicrosPerMilli));
}
inline double microsToMillis(Micros t) { return static_cast<double>(t) / static_cast<double>(kMicrosPerMilli); }
inline double microsToSeconds(Micros t) { return static_cast<double>(t) / static_cast<double>(kMicrosPerSecond); }

}  // namespace qwel
