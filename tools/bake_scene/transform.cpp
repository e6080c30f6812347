/*
 * Turns an SVG transform list into one affine matrix, and takes such a matrix apart into position,
 * rotation and scale. Parsing reads one function at a time, makes a matrix from its name and
 * numbers and multiplies that onto the right of the running product. Splitting looks at the matrix
 * alone, so different lists with the same product give the same result. Both directions report
 * failure by throwing BakeError.
 */
#include "transform.hpp"

#include "error.hpp"
#include "numbers.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace qwel::bake {

Matrix Matrix::operator*(const Matrix& r) const {
    return {a * r.a + c * r.b,     b * r.a + d * r.b,     a * r.c + c * r.d,
            b * r.c + d * r.d,     a * r.e + c * r.f + e, b * r.e + d * r.f + f};
}

namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;

Matrix rotation(double degrees) {
    const double r = degrees * kDegrees;
    const double cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

[[noreturn]] void fail(std::string_view text, const std::string& why) {
    throw BakeError("transform \"" + std::string(text) + "\": " + why);
}

Matrix function(std::string_view text, std::string_view name, const std::vector<double>& v) {
    const auto n = v.size();
    // Returns if the number count is allowed and throws otherwise, so the indexing into v after it
    // stays in range. rotate with two numbers reports "takes 1 or 3 numbers, not 2".
    auto arity = [&](std::initializer_list<std::size_t> allowed) {
        std::string counts;
        for (auto k : allowed) {
            if (n == k) return;
            counts += (counts.empty() ? "" : " or ") + std::to_string(k);
        }
        fail(text, std::string(name) + " takes " + counts + " numbers, not " + std::to_string(n));
    };
    if (name == "matrix") {
        arity({6});
        return {v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    if (name == "translate") {
        arity({1, 2});
        return {1, 0, 0, 1, v[0], n == 2 ? v[1] : 0.0};
    }
    if (name == "scale") {
        arity({1, 2});
        return {v[0], 0, 0, n == 2 ? v[1] : v[0], 0, 0};
    }
    if (name == "rotate") {
        arity({1, 3});
        if (n == 1) return rotation(v[0]);
        // Moves the centre to the origin, turns, and moves back. For rotate(90 10 0) the point
        // (10, 0) goes to (0, 0), stays there in the turn and returns to (10, 0).
        const Matrix to{1, 0, 0, 1, v[1], v[2]}, back{1, 0, 0, 1, -v[1], -v[2]};
        return to * rotation(v[0]) * back;
    }
    if (name == "skewX") {
        arity({1});
        return {1, 0, std::tan(v[0] * kDegrees), 1, 0, 0};
    }
    if (name == "skewY") {
        arity({1});
        return {1, std::tan(v[0] * kDegrees), 0, 1, 0, 0};
    }
    fail(text, "unknown function '" + std::string(name) + "'");
}

bool isSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f'; }

}  // namespace

Matrix parseTransform(std::string_view text) {
    Matrix m;
    std::size_t i = 0;
    auto skipSeparators = [&] {
        while (i < text.size() && (isSpace(text[i]) || text[i] == ',')) ++i;
    };
    skipSeparators();
    while (i < text.size()) {
        const std::size_t start = i;
        while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
        const std::string_view name = text.substr(start, i - start);
        if (name.empty()) fail(text, "expected a function name at \"" + std::string(text.substr(start)) + "\"");
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i >= text.size() || text[i] != '(') fail(text, "expected '(' after " + std::string(name));
        ++i;
        std::vector<double> args;
        for (;;) {
            skipSeparators();
            if (i >= text.size()) fail(text, "missing ')'");
            if (text[i] == ')') break;
            const auto number = scanNumber(text, i);
            if (!number) fail(text, "expected a number at \"" + std::string(text.substr(i)) + "\"");
            args.push_back(*number);
        }
        ++i;
        // Multiplying on the right makes the function written last act first: translate(10)
        // scale(2) takes x = 3 to 6, then to 16.
        m = m * function(text, name, args);
        skipSeparators();
    }
    return m;
}

Transform decompose(const Matrix& m) {
    const double col1 = std::hypot(m.a, m.b), col2 = std::hypot(m.c, m.d);
    const double det = m.a * m.d - m.b * m.c;
    constexpr double kTolerance = 1e-9;
    // Perpendicular columns have a zero dot product. Scaling the tolerance by both lengths makes
    // the test depend on the angle and not on the size; the constant leaves room for rounding when
    // a column is almost zero.
    if (std::abs(m.a * m.c + m.b * m.d) > kTolerance * col1 * col2 + 1e-12)
        throw BakeError("transform skews (matrix " + std::to_string(m.a) + " " + std::to_string(m.b) + " " +
                        std::to_string(m.c) + " " + std::to_string(m.d) +
                        "); use only translate, rotate and scale");

    Transform t;
    t.x = m.e;
    t.y = m.f;
    if (col1 > 0) {
        t.rotation = std::atan2(m.b, m.a) / kDegrees;
        t.scaleX = col1;
        // The determinant carries the sign, so a mirror lands in scaleY first.
        t.scaleY = det / col1;
    } else if (col2 > 0) {
        // The x axis collapsed (scaleX 0): the y axis alone carries the rotation.
        t.rotation = std::atan2(-m.c, m.d) / kDegrees;
        t.scaleX = 0;
        t.scaleY = col2;
    } else {
        t.scaleX = t.scaleY = 0;
    }
    // rotate(r) * scale(sx, sy) == rotate(r + 180) * scale(-sx, -sy). For a
    // mirror, keep the rotation small so scale(-1, 1) reads as written.
    if (det < 0 && (t.rotation > 90 + kTolerance || t.rotation <= -90 + kTolerance)) {
        // scale(-1, 1) arrives as rotation 180, scaleX 1, scaleY -1 and leaves as 0, -1, 1. A
        // mirror at -90 is moved to 90.
        t.rotation += t.rotation > 0 ? -180 : 180;
        t.scaleX = -t.scaleX;
        t.scaleY = -t.scaleY;
    }
    return t;
}

}  // namespace qwel::bake
