// The kept verifications: one per ticket, at the revision it was played to,
// the least recently used dropped first and the idle ones after a while.
#include "board/verification_cache.hpp"

#include <gtest/gtest.h>

namespace qwel::board {
namespace {

std::unique_ptr<SessionVerification> aVerification() {
  return std::make_unique<SessionVerification>(readReplay("seed 3\nplatform android\n", 1 << 20), QWEL_TEST_ASSET_DIR);
}

TEST(VerificationCache, GivesEachTicketsVerificationOnceAtItsRevision) {
  using namespace std::chrono_literals;
  VerificationCache cache(2, 10min);
  const auto t0 = VerificationCache::Clock::time_point{} + 1h;
  cache.put("a", 1, aVerification(), t0);
  cache.put("b", 4, aVerification(), t0 + 1s);
  EXPECT_EQ(cache.take("a", 2, t0 + 2s), nullptr) << "another revision: no use, and dropped";
  EXPECT_EQ(cache.take("a", 1, t0 + 2s), nullptr);
  EXPECT_NE(cache.take("b", 4, t0 + 2s), nullptr);
  EXPECT_EQ(cache.take("b", 4, t0 + 2s), nullptr) << "taken out";

  cache.put("a", 1, aVerification(), t0);
  cache.put("b", 1, aVerification(), t0 + 1s);
  cache.put("c", 1, aVerification(), t0 + 2s);  // over capacity: a, the oldest, goes
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.take("a", 1, t0 + 3s), nullptr);
  EXPECT_NE(cache.take("b", 1, t0 + 3s), nullptr);
  EXPECT_EQ(cache.take("c", 1, t0 + 2s + 11min), nullptr) << "idle too long";
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace qwel::board
