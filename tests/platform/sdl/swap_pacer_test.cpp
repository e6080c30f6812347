// The swap's pacing: the GPU gets the time the last frames needed.
#include <gtest/gtest.h>

#include "platform/sdl/swap_pacer.hpp"

namespace qwel::sdl {
namespace {

TEST(SwapPacerTest, ASwapThatWaitedGivesTheGpuMoreTimeAndQuickOnesTakeItBack) {
  SwapPacer p;
  EXPECT_FALSE(p.pending());
  p.drawn(10000);
  ASSERT_TRUE(p.pending());
  const double first = p.leadUs();
  EXPECT_EQ(p.dueAt(), 10000 + first);
  p.swapped(200);  // the copy's own cost
  EXPECT_FALSE(p.pending());
  p.drawn(20000);
  p.swapped(3200);  // held 3 ms beyond the copy: waited for the GPU
  EXPECT_DOUBLE_EQ(p.leadUs(), first * 0.97 + (3200 - 202));  // the cost creeps up 2 µs a swap
  for (int i = 0; i < 400; ++i) {
    p.drawn(0);
    p.swapped(200);
  }
  EXPECT_EQ(p.leadUs(), SwapPacer::kMinLeadUs) << "shrinks back, never below its least";
  for (int i = 0; i < 20; ++i) {
    p.drawn(0);
    p.swapped(50000);
  }
  EXPECT_EQ(p.leadUs(), SwapPacer::kMaxLeadUs) << "never past a frame's worth";
}

}  // namespace
}  // namespace qwel::sdl
