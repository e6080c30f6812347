// The page's instants and readings as the game's: event.timeStamp and
// performance.now() are milliseconds on one clock (with fractions), the
// game's clock is integer microseconds from the session's start; and
// devicemotion's acceleration in m/s^2 as the accelerometer seam's g.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "seams/micros.hpp"

namespace qwel::web {

// pageMs on the game clock that started at originMs, never before notBefore
// (an event stamped before the game's present instant is dispatched now).
inline Micros gameMicros(double pageMs, double originMs, Micros notBefore) {
  const double us = std::round((pageMs - originMs) * 1000.0);
  if (!std::isfinite(us)) return notBefore;
  return std::max(notBefore, static_cast<Micros>(us));
}

// The lamp's tilt from accelerationIncludingGravity.x: in g, positive when
// the phone's right edge dips (as the desktop's right arrow). Browsers
// report the reaction to gravity, which points away from the dipping edge,
// so the sign turns; iOS reports the opposite sign to the standard, so there
// it stays. Nothing when the reading holds no number (a browser without the
// sensor sends nulls).
inline std::optional<double> tiltFromMotion(double accelerationIncludingGravityX, bool iosSigns) {
  constexpr double kStandardGravity = 9.80665;
  if (!std::isfinite(accelerationIncludingGravityX)) return std::nullopt;
  const double g = accelerationIncludingGravityX / kStandardGravity;
  return iosSigns ? g : -g;
}

}  // namespace qwel::web
