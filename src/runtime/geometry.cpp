/*
 * Box and matrix arithmetic behind element transforms and hit tests: compose makes a local matrix,
 * then chains it outwards, and inverse leads a point back in.
 */
#include "runtime/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qwel {

Rect Rect::united(const Rect& o) const {
  // An empty box adds nothing, not even its corner, so a union can start from a default Rect.
  if (empty()) return o;
  if (o.empty()) return *this;
  const double x0 = std::min(x, o.x), y0 = std::min(y, o.y);
  const double x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

Affine Affine::then(const Affine& o) const {
  // The matrix product o times this: a shift by 10 followed by a doubling gives tx = 20, while the
  // reverse order would leave 10.
  return {o.a * a + o.c * b,       o.b * a + o.d * b,       o.a * c + o.c * d,
          o.b * c + o.d * d,       o.a * tx + o.c * ty + o.tx, o.b * tx + o.d * ty + o.ty};
}

Affine Affine::inverse() const {
  const double det = a * d - b * c;
  // A scale of zero cannot be undone; the all-zero matrix sends each point to (0, 0) instead of
  // dividing by zero.
  if (det == 0) return {0, 0, 0, 0, 0, 0};
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Affine Affine::compose(double x, double y, double rotationDeg, double sx, double sy) {
  const double r = rotationDeg * std::numbers::pi / 180.0;
  const double cs = std::cos(r), sn = std::sin(r);
  return {cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
}

Rect transformBounds(const Affine& m, const Rect& r) {
  // All four corners count, since under rotation any of them can be the outermost: a unit square
  // turned by 45 degrees needs a box about 1.41 wide.
  const Point p[4] = {m.apply({r.x, r.y}), m.apply({r.x + r.w, r.y}), m.apply({r.x, r.y + r.h}),
                      m.apply({r.x + r.w, r.y + r.h})};
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Point& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace qwel
