// Verifying replays: the games a replay proves, the implausible ones flagged,
// and runs that cannot end or cannot be played refused.
#include "board/verifier.hpp"

#include <gtest/gtest.h>
#include <time.h>

#include <sstream>

#include "session/headless_session.hpp"
#include "board/refusal.hpp"
#include "support/played_replay.hpp"

namespace qwel::board {
namespace {

const std::string kAssets = QWEL_TEST_ASSET_DIR;

Verification verify(const std::string& text, VerifyLimits limits = {}) {
  return verifyReplay(readReplay(text, 1 << 20), kAssets, limits);
}

std::string refusalOf(const std::string& text, VerifyLimits limits = {}) {
  try {
    (void)verify(text, limits);
  } catch (const Refusal& r) {
    EXPECT_EQ(r.status, 422) << r.what();
    return r.code;
  }
  return "taken";
}

TEST(Verifier, ProvesEachGameOfASessionAndTheOneRunningAtItsEnd) {
  const std::string replay = support::playedReplay(kAssets, 77, "android", {{3}, {0}, {5}, {2, false}});
  const Verification v = verify(replay);
  EXPECT_EQ(v.games, (std::vector<ProvenGame>{{3, false}, {0, false}, {5, false}, {2, false}}));
  EXPECT_FALSE(v.endsInGameOver);

  const Verification over = verify(support::playedReplay(kAssets, 77, "ios", {{4}}));
  EXPECT_EQ(over.games, (std::vector<ProvenGame>{{4, false}}));
  EXPECT_TRUE(over.endsInGameOver);
}

TEST(Verifier, TheSameInputsOnAnotherSeedProveAnotherGame) {
  // Bands are drawn from the seed: releases timed for one seed's bands miss
  // another's sooner or later.
  const std::string replay = support::playedReplay(kAssets, 1234, "android", {{8}});
  std::string other = replay;
  other.replace(other.find("seed 1234"), 9, "seed 4321");
  EXPECT_EQ(verify(replay).games.at(0).score, 8);
  EXPECT_LT(verify(other).games.at(0).score, 8);
}

TEST(Verifier, FlagsLongGamesOfPerfectlyTimedReleasesOnly) {
  struct Case {
    const char* what;
    std::string replay;
    ProvenGame game;
  };
  const std::vector<Case> cases{
      {"win's timing over 12 potions", "seed 5\nplatform android\nwin 12\nmiss\n", {12, true}},
      {"win's timing over 9 potions", "seed 5\nplatform android\nwin 9\nmiss\n", {9, false}},
      {"the perfect bot's timing", support::playedReplay(kAssets, 5, "android", {{11}}, 0), {11, true}},
      {"7 ms late every time", support::playedReplay(kAssets, 5, "android", {{11}}, 7), {11, false}},
      {"3 ms early every time", support::playedReplay(kAssets, 5, "android", {{11}}, -3), {11, false}},
  };
  for (const Case& c : cases) {
    const Verification v = verify(c.replay);
    ASSERT_EQ(v.games.size(), 1u) << c.what;
    EXPECT_EQ(v.games[0], c.game) << c.what;
  }
}

TEST(Verifier, AFlagBelongsToItsGameAlone) {
  const Verification v = verify("seed 5\nplatform android\nwin 10\nmiss\nagain\nwin 2\nmiss\n");
  EXPECT_EQ(v.games, (std::vector<ProvenGame>{{10, true}, {2, false}}));
}

TEST(Verifier, StopsRunsThatWouldNotEndAtTheirCaps) {
  // 100,000 potions take days of game time (with CPU time to spare for a
  // sanitized build).
  VerifyLimits slowMachine;
  slowMachine.maxCpu = std::chrono::minutes(10);
  EXPECT_EQ(refusalOf("seed 5\nplatform android\nwin 100000\n", slowMachine), "over_time_limit");
  EXPECT_EQ(refusalOf("seed 5\nplatform android\nwait 86400000\nwin 1\n"), "over_time_limit");
  // A whole day of waiting is within the cap.
  EXPECT_EQ(verify("seed 5\nplatform android\nwait 86400000\n").games, (std::vector<ProvenGame>{{0, false}}));

  VerifyLimits tight;
  tight.maxVirtual = 1'000'000LL * kMicrosPerSecond;
  tight.maxCpu = std::chrono::milliseconds(30);
  timespec before{}, after{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
  EXPECT_EQ(refusalOf("seed 5\nplatform android\nwin 100000\n", tight), "over_cpu_limit");
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
  const double spentMs = static_cast<double>(after.tv_sec - before.tv_sec) * 1e3 +
                         static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e6;
  EXPECT_LT(spentMs, 1000) << "the run went on long past its CPU cap";
}

TEST(Verifier, RefusesReplaysThatCannotBePlayedToTheirEnd) {
  EXPECT_EQ(refusalOf("seed 5\nplatform android\nagain\n"), "replay_failed");  // no game over to wait for
  EXPECT_EQ(refusalOf("seed 5\nplatform android\nclick nosuchthing\n"), "replay_failed");
  EXPECT_EQ(refusalOf("seed 5\nplatform android\nmiss\nwin 3\n"), "replay_failed");  // the game is over
}

// Waits advanced a second at a time under a checkpoint reach what one
// advance reaches: the same state, to the last field.
TEST(Verifier, ACheckpointedSessionPlaysExactlyAsAPlainOne) {
  const std::string replay = support::playedReplay(kAssets, 31, "ios", {{2}, {3, false}}) +
                             "tilt 0.25\nwait 12345.6789\nwait 0.0004\nwait 0.0004\npress\nwait 2999.5\nrelease\n";
  const Script script = parseScript(replay, "replay");
  auto finalState = [&](bool checkpointed) {
    std::ostringstream out, err;
    HeadlessConfig config;
    config.assets = kAssets;
    config.seed = 31;
    config.platform = PlatformKind::Ios;
    config.quiet = true;
    int calls = 0;
    if (checkpointed) config.checkpoint = [&] { ++calls; };
    HeadlessSession session(config, out, err);
    session.start();
    for (const Command& c : script.commands) session.run(c);
    session.dump();
    if (checkpointed) {
      EXPECT_GT(calls, 12);
    }
    return out.str();
  };
  EXPECT_EQ(finalState(true), finalState(false));
}

}  // namespace
}  // namespace qwel::board
