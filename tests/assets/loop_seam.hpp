// A loop played with a repeat count follows its last sample with its first:
// the step across that seam must be no bigger than the steps around it, and
// both sides must be sounding at a similar level (no gap, no fade).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qwel_test {

inline double rmsOf(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// x: one channel of the loop; tenth: its samples in 100 ms.
inline void expectSmoothSeam(const std::vector<float>& x, std::size_t tenth) {
  constexpr std::size_t kNeighbours = 64;
  const std::size_t n = x.size();
  ASSERT_GT(n, std::max(2 * kNeighbours, tenth));
  double largestStep = 0.0;
  for (std::size_t i = 0; i + 1 < kNeighbours; ++i) {
    largestStep = std::max(largestStep, std::abs(static_cast<double>(x[i + 1]) - x[i]));
    largestStep = std::max(largestStep, std::abs(static_cast<double>(x[n - 1 - i]) - x[n - 2 - i]));
  }
  const double seam = std::abs(static_cast<double>(x.front()) - x.back());
  EXPECT_LE(seam, 1.5 * largestStep) << "the loop clicks at the seam";

  const double head = rmsOf(x, 0, tenth);
  const double tail = rmsOf(x, n - tenth, n);
  const double whole = rmsOf(x, 0, n);
  EXPECT_GT(head, 0.25 * whole) << "the loop starts from near silence";
  EXPECT_GT(tail, 0.25 * whole) << "the loop ends in near silence";
  EXPECT_LT(std::abs(20.0 * std::log10(head / tail)), 6.0) << "level jumps at the seam";
}

}  // namespace qwel_test
