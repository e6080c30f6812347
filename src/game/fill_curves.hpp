// The fill curve of each potion kind: the tween requests that move the level
// (and the surface effect with it) on the first press of a potion, and the
// level they give after a pressing time T.
#pragma once

#include <span>

#include "runtime/ease.hpp"

namespace qwel {

struct FillStep {
  double to;        // level on the fill axis
  double duration;  // seconds
  Ease ease;
  double delay;  // seconds
};

// Kinds 1 to 4 (the pose of the glass); any other kind has no curve.
std::span<const FillStep> fillCurve(int kind);

// The level after pressing for T seconds from an empty glass, as the tween
// facility computes it (a later step takes over when it begins).
double fillLevelAt(int kind, double T);

// The inverse: the pressing time at which the kind's curve first reaches
// level L, worked out from the eases' own inverses (to well under a
// microsecond); past the curve's end when it never does.
double pressingTimeAt(int kind, double L);

// How fast the level rises after pressing for T seconds, in fill-axis units
// per second of pressing: the curve's slope over the tenth of a millisecond
// before T (over the one after it at T = 0), and 0 once the glass is full.
double fillSpeedAt(int kind, double T);

}  // namespace qwel
