// Rounding to a whole number, halves away from zero, as std::llround does but
// without its library call (it runs for every tween request and tint step).
#pragma once

#include <cmath>
#include <cstdint>

namespace qwel {

// Below 2^52 in magnitude the cast toward zero and the subtraction are exact,
// so this gives llround's result bit for bit; larger values are whole already
// and, like values that are not finite, go to llround itself.
inline std::int64_t roundHalfAway(double v) {
  if (!(std::fabs(v) < 0x1p52)) return std::llround(v);
  const auto whole = static_cast<std::int64_t>(v);
  const double rest = v - static_cast<double>(whole);
  return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

}  // namespace qwel
