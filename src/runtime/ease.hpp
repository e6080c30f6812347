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

double applyEase(Ease ease, double t);

const char* easeName(Ease ease);

}  // namespace qwel
