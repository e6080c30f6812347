// Ease values at their endpoints and at known points of Penner's equations.
#include <gtest/gtest.h>

#include "runtime/ease.hpp"

namespace qwel {
namespace {

// Filled by hand: an ease has its ends checked only if it is listed here.
constexpr Ease kAll[] = {Ease::Linear,    Ease::QuadIn,   Ease::QuadOut,      Ease::QuadInOut,
                         Ease::QuintIn,   Ease::QuintOut, Ease::ElasticInOut, Ease::BackOut};

TEST(Ease, EveryEaseStartsAtZeroAndEndsAtOne) {
  for (Ease e : kAll) {
    // Next to 0 this comparison leaves no room for rounding. Working out BackOut's 1 - 2.70158 +
    // 1.70158 in doubles could leave a tiny remainder and fail, so the start has to be exactly 0.
    EXPECT_DOUBLE_EQ(applyEase(e, 0.0), 0.0) << easeName(e);
    EXPECT_DOUBLE_EQ(applyEase(e, 1.0), 1.0) << easeName(e);
    EXPECT_DOUBLE_EQ(applyEase(e, -0.5), 0.0) << easeName(e) << " clamps before the start";
    EXPECT_DOUBLE_EQ(applyEase(e, 1.5), 1.0) << easeName(e) << " clamps after the end";
  }
}

TEST(Ease, KnownPoints) {
  struct Case {
    Ease ease;
    double t;
    double expected;
  };
  // Worked by hand: QuadOut at 0.25 is 1 - 0.75^2 = 0.4375, and BackOut at 0.5 is 1 - 2.70158 *
  // 0.125 + 1.70158 * 0.25 = 1.0876975. The two ElasticInOut values add up to 1, as its halves
  // mirror each other.
  const Case cases[] = {
      {Ease::QuadIn, 0.5, 0.25},          {Ease::QuadOut, 0.5, 0.75},
      {Ease::QuadOut, 0.25, 0.4375},      {Ease::QuadInOut, 0.25, 0.125},
      {Ease::QuadInOut, 0.5, 0.5},        {Ease::QuadInOut, 0.75, 0.875},
      {Ease::QuintIn, 0.5, 0.03125},      {Ease::QuintOut, 0.5, 0.96875},
      {Ease::ElasticInOut, 0.5, 0.5},     {Ease::ElasticInOut, 0.25, 0.0119692},
      {Ease::ElasticInOut, 0.75, 0.9880308}, {Ease::BackOut, 0.5, 1.0876975},
      {Ease::Linear, 0.3, 0.3},
  };
  for (const Case& c : cases) EXPECT_NEAR(applyEase(c.ease, c.t), c.expected, 1e-6) << easeName(c.ease) << " at " << c.t;
}

TEST(Ease, BackOutOvershootsAndElasticSwingsBelowZero) {
  double maxBack = 0, minElastic = 0;
  // A thousandth is fine enough to land close to BackOut's peak, which lies near t = 0.58.
  for (int i = 0; i <= 1000; ++i) {
    maxBack = std::max(maxBack, applyEase(Ease::BackOut, i / 1000.0));
    minElastic = std::min(minElastic, applyEase(Ease::ElasticInOut, i / 1000.0));
  }
  EXPECT_NEAR(maxBack, 1.1, 0.01);  // the usual 10 % overshoot of s = 1.70158
  EXPECT_LT(minElastic, -0.05);
}

}  // namespace
}  // namespace qwel
