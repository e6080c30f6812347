#include "game/fill_curves.hpp"

#include <algorithm>

namespace qwel {

namespace {
constexpr FillStep kKind1[] = {{500, 2.2, Ease::QuadIn, 0}};
constexpr FillStep kKind2[] = {{500, 2.2, Ease::QuadInOut, 0}};
// A fast rise to about 396, then the second step takes over at 2 s.
constexpr FillStep kKind3[] = {{397, 2.1, Ease::QuadOut, 0}, {500, 0.8, kDefaultEase, 2.0}};
constexpr FillStep kKind4[] = {{500, 3.0, Ease::QuadInOut, 0}};
}  // namespace

std::span<const FillStep> fillCurve(int kind) {
  switch (kind) {
    case 1: return kKind1;
    case 2: return kKind2;
    case 3: return kKind3;
    case 4: return kKind4;
    default: return {};
  }
}

double fillLevelAt(int kind, double T) {
  double startOfCurrent = 0;  // the level the driving step began from
  const FillStep* driving = nullptr;
  double drivingBegin = 0;
  for (const FillStep& s : fillCurve(kind)) {
    if (T < s.delay) break;
    // This step begins at its delay, from the level the earlier one reached then.
    if (driving != nullptr) {
      const double p = std::clamp((s.delay - drivingBegin) / driving->duration, 0.0, 1.0);
      startOfCurrent = startOfCurrent + (driving->to - startOfCurrent) * applyEase(driving->ease, p);
    }
    driving = &s;
    drivingBegin = s.delay;
  }
  if (driving == nullptr) return 0;
  const double p = driving->duration == 0 ? 1.0 : std::clamp((T - drivingBegin) / driving->duration, 0.0, 1.0);
  return p >= 1.0 ? driving->to : startOfCurrent + (driving->to - startOfCurrent) * applyEase(driving->ease, p);
}

}  // namespace qwel
