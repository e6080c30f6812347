#include "runtime/ease.hpp"

#include <cmath>
#include <numbers>

namespace qwel {

// Penner's usual shape constants: elastic in-out with amplitude 1 and period
// 0.3 * 1.5, back with overshoot 1.70158.
namespace {
constexpr double kElasticPeriod = 0.45;
constexpr double kBackOvershoot = 1.70158;
}  // namespace

double elasticInOutEase(double t) {
  const double s = kElasticPeriod / 4.0;
  const double u = t * 2.0 - 1.0;
  const double wave = std::sin((u - s) * (2.0 * std::numbers::pi) / kElasticPeriod);
  if (u < 0.0) return -0.5 * std::pow(2.0, 10.0 * u) * wave;
  return 0.5 * std::pow(2.0, -10.0 * u) * wave + 1.0;
}

double backOutEase(double t) {
  const double u = t - 1.0;
  return u * u * ((kBackOvershoot + 1.0) * u + kBackOvershoot) + 1.0;
}

const char* easeName(Ease ease) {
  switch (ease) {
    case Ease::Linear: return "linear";
    case Ease::QuadIn: return "quadIn";
    case Ease::QuadOut: return "quadOut";
    case Ease::QuadInOut: return "quadInOut";
    case Ease::QuintIn: return "quintIn";
    case Ease::QuintOut: return "quintOut";
    case Ease::ElasticInOut: return "elasticInOut";
    case Ease::BackOut: return "backOut";
  }
  return "?";
}

}  // namespace qwel
