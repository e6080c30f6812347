#include "game/fill_curves.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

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

namespace {
// The progress at which an ease reaches f (0..1); nothing for an ease with no
// closed form here.
std::optional<double> inverseEase(Ease ease, double f) {
  f = std::clamp(f, 0.0, 1.0);
  switch (ease) {
    case Ease::Linear: return f;
    case Ease::QuadIn: return std::sqrt(f);
    case Ease::QuadOut: return 1.0 - std::sqrt(1.0 - f);
    case Ease::QuadInOut: return f < 0.5 ? std::sqrt(f / 2.0) : 1.0 - std::sqrt((1.0 - f) / 2.0);
    default: return std::nullopt;
  }
}

// The same by halving, to the microsecond, for any curve.
double bisectPressingTime(int kind, double L) {
  constexpr double kStep = 1e-6;
  double lo = 0, hi = 4;
  if (fillLevelAt(kind, hi) < L) return hi;
  while (hi - lo > kStep) {
    const double mid = (lo + hi) / 2;
    (fillLevelAt(kind, mid) >= L ? hi : lo) = mid;
  }
  return hi;
}
}  // namespace

double fillSpeedAt(int kind, double T) {
  const std::span<const FillStep> steps = fillCurve(kind);
  if (steps.empty() || fillLevelAt(kind, T) >= steps.back().to) return 0;
  constexpr double h = 1e-4;
  const double from = std::max(0.0, T - h);
  return (fillLevelAt(kind, from + h) - fillLevelAt(kind, from)) / h;
}

double pressingTimeAt(int kind, double L) {
  const std::span<const FillStep> steps = fillCurve(kind);
  if (steps.empty()) return bisectPressingTime(kind, L);
  double from = 0;  // the level the step begins from
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const FillStep& s = steps[i];
    // Where this step's drive ends: when the next begins, or at its own end.
    const double until = i + 1 < steps.size() ? steps[i + 1].delay : s.delay + s.duration;
    const double reached = fillLevelAt(kind, std::nextafter(until, 0.0));
    const double end = i + 1 < steps.size() ? reached : s.to;
    if (L <= end || i + 1 == steps.size()) {
      if (L > s.to) return 4;  // never reached: a little past every curve's end
      if (L <= from) return s.delay;
      if (s.duration == 0) return s.delay;
      const auto p = inverseEase(s.ease, (L - from) / (s.to - from));
      if (!p) return bisectPressingTime(kind, L);
      return s.delay + *p * s.duration;
    }
    from = fillLevelAt(kind, steps[i + 1].delay);
  }
  return bisectPressingTime(kind, L);
}

}  // namespace qwel
