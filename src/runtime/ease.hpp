// Easing curves: Penner's equations on a normalised time t in [0, 1], returning
// the eased progress (0 at t = 0, 1 at t = 1; elastic and back overshoot between).
#pragma once

namespace qwel {

enum class Ease {
  Linear,
  QuadIn,
  QuadOut,
  QuadInOut,
  QuintIn,
  QuintOut,
  ElasticInOut,
  BackOut,
};

// The ease used by every tween that names none.
constexpr Ease kDefaultEase = Ease::QuadOut;

// The two curves that need the maths library; the polynomial ones are inline,
// as every running tween evaluates its ease at every step of the clock.
double elasticInOutEase(double t);
double backOutEase(double t);

inline double applyEase(Ease ease, double t) {
  if (t <= 0.0) return 0.0;
  if (t >= 1.0) return 1.0;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::QuadIn: return t * t;
    case Ease::QuadOut: return t * (2.0 - t);
    case Ease::QuadInOut: return t < 0.5 ? 2.0 * t * t : -1.0 + (4.0 - 2.0 * t) * t;
    case Ease::QuintIn: return t * t * t * t * t;
    case Ease::QuintOut: {
      const double u = t - 1.0;
      return u * u * u * u * u + 1.0;
    }
    case Ease::ElasticInOut: return elasticInOutEase(t);
    case Ease::BackOut: return backOutEase(t);
  }
  return t;
}

const char* easeName(Ease ease);

}  // namespace qwel
