// The stage's fitting to screens of every shape, and the way back for input.
#include <gtest/gtest.h>

#include <string>

#include "runtime/stage_fit.hpp"

namespace qwel {
namespace {

struct FitCase {
  int w, h;
  double scale, offsetX, offsetY;
};

class StageFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(StageFitTest, FitsTheDesignAreaAndMapsBack) {
  const FitCase& c = GetParam();
  const StageFit f = StageFit::forScreen(c.w, c.h);
  EXPECT_DOUBLE_EQ(f.scale, c.scale);
  EXPECT_DOUBLE_EQ(f.offsetX, c.offsetX);
  EXPECT_DOUBLE_EQ(f.offsetY, c.offsetY);
  // The design area's bottom edge always meets the screen's.
  EXPECT_DOUBLE_EQ(f.toScreen({0, kDesignHeight}).y, c.h);
  for (const Point p : {Point{0, 0}, Point{320, 480}, Point{-100, -300}, Point{640, 960}}) {
    const Point back = f.toStage(f.toScreen(p));
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, StageFitTest,
    ::testing::Values(FitCase{640, 960, 1, 0, 0},                          // the design size
                      FitCase{540, 810, 810.0 / 960, 0, 0},                // exactly 2:3, smaller
                      FitCase{640, 1136, 1, 0, 176},                       // taller: extra height above
                      FitCase{1080, 2400, 1080.0 / 640, 0, 2400 - 1620.0},  // a tall phone
                      FitCase{768, 1024, 1024.0 / 960, (768 - 640 * 1024.0 / 960) / 2, 0},  // wider: centred
                      FitCase{1920, 1080, 1.125, (1920 - 720.0) / 2, 0}),
    [](const ::testing::TestParamInfo<FitCase>& i) { return std::to_string(i.param.w) + "x" + std::to_string(i.param.h); });

TEST(StageFitAlignmentTest, CentredTheExtraHeightIsSharedAboveAndBelow) {
  const StageFit f = StageFit::forScreen(640, 1136, StageAlignment::Centre);
  EXPECT_DOUBLE_EQ(f.offsetY, 88);
  // A wider screen is centred across whatever the alignment.
  EXPECT_DOUBLE_EQ(StageFit::forScreen(1920, 1080, StageAlignment::Centre).offsetX, 600);
}

}  // namespace
}  // namespace qwel
