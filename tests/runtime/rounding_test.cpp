// Whole-number rounding: the same result as std::llround for every kind of value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "runtime/rounding.hpp"

namespace qwel {
namespace {

// Compares roundHalfAway with std::llround, first on chosen edge values and then on random ones
// from a fixed seed, so that a failing value turns up again.
TEST(Rounding, HalvesGoAwayFromZeroLikeLlround) {
  // 0.49999999999999994 is the largest double below 0.5. Adding 0.5 to it gives 1 in double
  // arithmetic, so floor(v + 0.5) would round it wrongly.
  const double cases[] = {0.0,  -0.0, 0.5,  -0.5, 1.5,  -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                          2.4999999999999996, 1e6 + 0.5, -1e6 - 0.5, 123456.4999, 0x1p52 - 0.5, -(0x1p52 - 0.5),
                          0x1p52, 0x1p52 + 1, -0x1p53, 1e18, -1e18, 0.1 * 1e6, 2.2 * 1e6, 0.3 * 1e6};
  for (double v : cases) EXPECT_EQ(roundHalfAway(v), std::llround(v)) << v;
}

TEST(Rounding, AgreesWithLlroundOnManyValuesNearHalves) {
  std::mt19937_64 engine(7);
  std::uniform_real_distribution<double> spread(-1e7, 1e7);
  for (int i = 0; i < 100000; ++i) {
    const double v = spread(engine);
    // The half in the same unit interval as v; it and its two neighbouring doubles are tested too.
    const double half = std::floor(v) + 0.5;
    for (double w : {v, half, std::nextafter(half, 0.0), std::nextafter(half, 1e300)})
      ASSERT_EQ(roundHalfAway(w), std::llround(w)) << w;
  }
}

}  // namespace
}  // namespace qwel
