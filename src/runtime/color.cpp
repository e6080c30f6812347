#include "runtime/color.hpp"

#include <algorithm>

#include "runtime/rounding.hpp"

namespace qwel {

namespace {
int lerpChannel(int a, int b, double f) {
  const double v = static_cast<double>(a) + static_cast<double>(b - a) * f;
  return std::clamp(static_cast<int>(roundHalfAway(v)), 0, 255);
}
}  // namespace

Color lerpColor(Color from, Color to, double f) {
  return rgb(lerpChannel(redOf(from), redOf(to), f), lerpChannel(greenOf(from), greenOf(to), f),
             lerpChannel(blueOf(from), blueOf(to), f));
}

}  // namespace qwel
