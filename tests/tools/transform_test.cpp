// Transform lists and their split into position, rotation and scale.
#include "error.hpp"
#include "transform.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qwel::bake {
namespace {

TEST(Transform, SplitsIntoTranslateRotateScale) {
    struct Case {
        const char* text;
        Transform expected;
    };
    // Expected values are x, y, rotation in degrees, scaleX, scaleY. rotate(90 10 20) turns about
    // (10,20): the origin lies at (-10,-20) from there, turns to (20,-10) and lands on (30,10). A
    // mirror has two splits, since scale(-1,1) equals rotate(180) scale(1,-1); the cases pin the
    // one with the smaller rotation. With one scale at 0, the angle has to come from the other
    // axis.
    const Case cases[] = {
        {"", {0, 0, 0, 1, 1}},
        {"translate(320,750)", {320, 750, 0, 1, 1}},
        {"translate(-15)", {-15, 0, 0, 1, 1}},
        {"translate(1e1 -.5)", {10, -0.5, 0, 1, 1}},
        {"scale(3)", {0, 0, 0, 3, 3}},
        {"translate(320,750) scale(1,-1)", {320, 750, 0, 1, -1}},
        {"scale(-1,1)", {0, 0, 0, -1, 1}},
        {"rotate(30) scale(-1 1)", {0, 0, 30, -1, 1}},
        {"rotate(90)", {0, 0, 90, 1, 1}},
        {"rotate(-135)", {0, 0, -135, 1, 1}},
        {"translate(465,220) rotate(90)", {465, 220, 90, 1, 1}},
        {"translate(100,100) rotate(30) scale(2,0.5)", {100, 100, 30, 2, 0.5}},
        {"rotate(90 10 20)", {30, 10, 90, 1, 1}},
        {"matrix(0,1,-1,0,5,6)", {5, 6, 90, 1, 1}},
        {"matrix(2 0 0 2 0 0) translate(1,1)", {2, 2, 0, 2, 2}},
        {"scale(0,1)", {0, 0, 0, 0, 1}},
        {"rotate(45) scale(0,2)", {0, 0, 45, 0, 2}},
        {" translate( 1 , 2 )\n, scale(2) ", {1, 2, 0, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Transform t = decompose(parseTransform(c.text));
        EXPECT_NEAR(t.x, c.expected.x, 1e-9);
        EXPECT_NEAR(t.y, c.expected.y, 1e-9);
        EXPECT_NEAR(t.rotation, c.expected.rotation, 1e-9);
        EXPECT_NEAR(t.scaleX, c.expected.scaleX, 1e-9);
        EXPECT_NEAR(t.scaleY, c.expected.scaleY, 1e-9);
    }
}

TEST(Transform, RejectsSkewAndMalformedLists) {
    // The last list has no skew in it, yet the uneven scale between two rotations leaves the axes
    // no longer perpendicular.
    for (const char* text : {"skewX(20)", "skewY(-5)", "matrix(1 0 0.5 1 0 0)", "rotate(30) scale(2,1) rotate(10)"}) {
        SCOPED_TRACE(text);
        // Parsed outside the check, because these lists are well formed and only the split may
        // refuse them.
        const Matrix m = parseTransform(text);
        EXPECT_THROW(decompose(m), BakeError);
    }
    // Wrong argument counts, unclosed or stray brackets, an unknown name and a non-number must
    // fail in the parser already.
    for (const char* text : {"translate", "translate(1", "translate(1 2 3)", "rotate(1 2)", "matrix(1 2 3)",
                             "scale()", "spin(10)", "translate(1) )", "translate(a)", "(1 2)"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseTransform(text), BakeError);
    }
}

}  // namespace
}  // namespace qwel::bake
