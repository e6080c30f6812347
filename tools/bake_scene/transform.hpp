// SVG `transform` attributes: parsing into an affine matrix and splitting that
// matrix into the position / rotation / scale an element carries at runtime.
#pragma once

#include <string_view>

namespace qwel::bake {

// Maps (x, y) to (a*x + c*y + e, b*x + d*y + f), as SVG's matrix(a b c d e f).
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Matrix operator*(const Matrix& rhs) const;  // this after rhs: (this * rhs)(p) = this(rhs(p))
};

// The element transform the runtime rebuilds as
// translate(x, y) * rotate(rotation) * scale(scaleX, scaleY). Rotation is in
// degrees, positive clockwise on screen (SVG's y axis points down).
struct Transform {
    double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

// Parses an SVG transform list (matrix, translate, scale, rotate, skewX,
// skewY). Throws BakeError on malformed input.
Matrix parseTransform(std::string_view text);

// Splits m into translate * rotate * scale. Throws BakeError when m skews
// (its axes are not perpendicular), which that form cannot express.
// A mirrored matrix is split so that |rotation| <= 90 with the mirror in the
// scales: scale(-1, 1) stays scaleX -1 rather than rotation 180 + scaleY -1.
Transform decompose(const Matrix& m);

}  // namespace qwel::bake
