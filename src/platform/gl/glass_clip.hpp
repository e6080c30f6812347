// The inside of each potion glass, and the cutting of art to it.
//
// The glass's dark inside, its liquid and the liquid's surface are drawn wider
// than any glass; the draw list cuts every quad of theirs to the inside of the
// glass that the potion's pose shows, so the liquid takes the vessel's shape
// (a round belly, a cone, a tube's round bottom) while its height stays the
// level. The inside is a profile: half-widths at rising heights on the fill
// axis (0 the glass's bottom, 500 its brim), straight between the rows, and
// nothing is drawn below the first row or above the last.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "runtime/geometry.hpp"

namespace qwel::gl {

// (height, half-width) rows, heights rising.
using GlassProfile = std::span<const std::pair<double, double>>;

// The element whose inside is cut to, and which of its parts are cut: its
// own art drawn before its first child, and these children with everything in them.
inline constexpr std::string_view kGlassElement = "pozione";
inline constexpr std::array<std::string_view, 2> kInsideParts{"liquido", "effetto"};

// The inside of glass pose `pose` (1..4); empty for any other pose.
GlassProfile glassProfile(int pose);

// Calls piece(corners) for each part of the axis-aligned rectangle
// [x0, x1] x [y0, y1] (the glass's coordinates) that lies inside the profile:
// a quad whose corners go round in the order (left, y), (right, y),
// (right, y'), (left, y') with y < y'. A template, so that a frame's cutting
// allocates nothing.
template <typename Piece>
void cutToProfile(GlassProfile profile, double x0, double x1, double y0, double y1, Piece&& piece) {
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    const auto [ya, wa] = profile[i];
    const auto [yb, wb] = profile[i + 1];
    const double lo = std::max(ya, y0), hi = std::min(yb, y1);
    if (hi <= lo) continue;
    // (no lambda over the bindings: clang 14, the web build's, cannot capture them)
    const double wLo = wa + (wb - wa) * (lo - ya) / (yb - ya), wHi = wa + (wb - wa) * (hi - ya) / (yb - ya);
    const double leftLo = std::max(x0, -wLo), rightLo = std::min(x1, wLo);
    const double leftHi = std::max(x0, -wHi), rightHi = std::min(x1, wHi);
    if (rightLo <= leftLo && rightHi <= leftHi) continue;
    piece(std::array<Point, 4>{Point{leftLo, lo}, Point{std::max(leftLo, rightLo), lo},
                               Point{std::max(leftHi, rightHi), hi}, Point{leftHi, hi}});
  }
}

}  // namespace qwel::gl
