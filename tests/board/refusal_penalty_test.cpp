// The wait after refused replays: doubling with each refusal in a row, at
// least a hundred times the CPU a refusal cost, at most an hour, and
// forgotten after an accepted post or an hour without refusals.
#include "board/refusal_penalty.hpp"

#include <gtest/gtest.h>

namespace qwel::board {
namespace {

TEST(RefusalPenalty, WaitsGrowWithRefusalsAndTheirCostAndAreForgotten) {
  RefusalPenalty p;
  const std::int64_t t = 1'800'000'000;
  EXPECT_EQ(p.waitFor("ada", t), 0);
  p.refused("ada", t);
  EXPECT_EQ(p.waitFor("ada", t), 2);
  EXPECT_EQ(p.waitFor("ada", t + 1), 1);
  EXPECT_EQ(p.waitFor("bea", t), 0) << "each player waits for their own";
  p.refused("ada", t + 2);
  p.refused("ada", t + 6);
  EXPECT_EQ(p.waitFor("ada", t + 6), 8);
  p.refused("ada", t + 14, 1.5);  // cost 1.5 s of CPU: 150 s, more than the 16 of the streak
  EXPECT_EQ(p.waitFor("ada", t + 14), 150);
  p.refused("ada", t + 200, 90);
  EXPECT_EQ(p.waitFor("ada", t + 200), kPenaltyMostSeconds);
  p.accepted("ada");
  EXPECT_EQ(p.waitFor("ada", t + 201), 0);
  p.refused("ada", t + 201);
  EXPECT_EQ(p.waitFor("ada", t + 201), 2) << "an accepted post forgot the streak";
  p.refused("ada", t + 203 + kPenaltyMostSeconds + 1);
  EXPECT_EQ(p.waitFor("ada", t + 203 + kPenaltyMostSeconds + 1), 2) << "so did an hour without refusals";
}

}  // namespace
}  // namespace qwel::board
