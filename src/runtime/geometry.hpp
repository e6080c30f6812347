// Points, rectangles and 2D affine transforms in stage units.
#pragma once

#include "seams/point.hpp"

namespace qwel {

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool contains(Point p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Point centre() const { return {x + w / 2, y + h / 2}; }
  Rect united(const Rect& o) const;
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine then(const Affine& outer) const;  // outer ∘ this
  Affine inverse() const;
  // Translation, rotation (degrees), scale, in that order from the outside in.
  static Affine compose(double x, double y, double rotationDeg, double sx, double sy);
};

// The axis-aligned box around r after transforming it.
Rect transformBounds(const Affine& m, const Rect& r);

}  // namespace qwel
