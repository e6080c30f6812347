// Verifying replays: the games a replay proves, those no person could have
// played flagged, and runs that cannot end or cannot be played refused.
#include "board/verifier.hpp"

#include <gtest/gtest.h>
#include <time.h>

#include <sstream>

#include "app/host/replay.hpp"
#include "app/sim/bot.hpp"
#include "session/headless_session.hpp"
#include "board/refusal.hpp"
#include "support/played_replay.hpp"

namespace qwel::board {
namespace {

const std::string kAssets = QWEL_TEST_ASSET_DIR;

Verification verify(const std::string& text, VerifyLimits limits = {}) {
  return verifyReplay(readReplay(text, 1 << 20), kAssets, limits);
}

using support::evenTiming;
using support::personsTiming;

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

TEST(Verifier, FlagsGamesWhoseTimingNoPersonHas) {
  struct Case {
    const char* what;
    std::string replay;
    ProvenGame game;
  };
  const std::vector<Case> cases{
      {"win's timing over 12 potions", "seed 5\nplatform android\nwin 12\nmiss\n", {12, true}},
      {"win's timing over 6 potions: too short to tell", "seed 5\nplatform android\nwin 6\nmiss\n", {6, false}},
      {"the perfect bot's timing", support::playedReplay(kAssets, 5, "android", {{11}}, 0), {11, true}},
      {"7 ms late every time", support::playedReplay(kAssets, 5, "android", {{11}}, 7), {11, true}},
      {"a person's spread of 25 ms", support::playedReplay(kAssets, 5, "android", {{11}}, personsTiming(25, 3)), {11, false}},
  };
  for (const Case& c : cases) {
    const Verification v = verify(c.replay);
    ASSERT_EQ(v.games.size(), 1u) << c.what;
    EXPECT_EQ(v.games[0], c.game) << c.what << ": " << v.games[0].reasons;
    EXPECT_EQ(v.games[0].reasons.empty(), !c.game.flagged) << c.what;
  }
}

// Bots that never miss, at 1,000 potions: errors spread evenly within 2, 10
// or 20 ms either side, or drawn from a normal spread of 20 ms and drawn
// again when they would miss.
TEST(Verifier, BotsWithMillisecondsOfErrorStayOffTheBoardAtAThousandPotions) {
  struct Bot {
    const char* what;
    support::ReleaseTiming timing;
    const char* reason;
  };
  const std::vector<Bot> bots{
      {"2 ms of error", evenTiming(2, 21), "tighter than any person's"},
      {"10 ms of error", evenTiming(10, 22), "without a person's strays"},
      {"20 ms of error", evenTiming(20, 23), "without a person's strays"},
      {"a 20 ms spread that never misses", personsTiming(20, 24), "longer than its spread"},
  };
  for (const Bot& b : bots) {
    const Verification v = verify(support::playedReplay(kAssets, 9, "android", {{1000}}, b.timing));
    ASSERT_EQ(v.games.size(), 1u) << b.what;
    EXPECT_EQ(v.games[0].score, 1000) << b.what;
    EXPECT_TRUE(v.games[0].flagged) << b.what;
    EXPECT_NE(v.games[0].reasons.find(b.reason), std::string::npos) << b.what << ": " << v.games[0].reasons;
  }
}

TEST(Verifier, TheHumanBotsGamesAreAllRanked) {
  std::ostringstream out, err;
  HeadlessConfig config;
  config.assets = kAssets;
  config.seed = 606;
  config.quiet = true;
  HeadlessSession session(config, out, err);
  Replay replay({606, PlatformKind::Android, config.screen, std::nullopt});
  session.host().onRecord = [&](const InputEvent& e) { replay.add(e); };
  session.start();
  const sim::BotTally tally = sim::runBot(session, {sim::BotKind::Human, 1000, std::nullopt, 606});
  ASSERT_EQ(tally.lostGames, 1000u);
  const Verification v = verify(replay.text(session.runtime().now()));
  ASSERT_EQ(v.games.size(), 1000u);
  int potions = 0, best = 0;
  for (const ProvenGame& g : v.games) {
    EXPECT_FALSE(g.flagged) << "a game of " << g.score << ": " << g.reasons;
    potions += g.score;
    best = std::max(best, g.score);
  }
  EXPECT_EQ(static_cast<std::uint64_t>(potions), tally.potions);
  EXPECT_GE(best, 6) << "no game long enough for the model to judge";
}

// A session's verification carried on from post to post proves what the
// whole session proves when played at once, playing each input once.
TEST(Verifier, ASessionCarriedOnProvesWhatItProvesPlayedWhole) {
  const std::vector<std::vector<support::PlayedGame>> posts{{{12}}, {{12}, {2}}, {{12}, {2}, {3, false}}};
  std::vector<board::ReplayText> replays;
  for (const auto& games : posts) replays.push_back(readReplay(support::playedReplay(kAssets, 41, "android", games, 0), 1 << 20));
  SessionVerification session(replays[0], kAssets);
  Verification carried;
  std::size_t played = 0;
  for (const ReplayText& r : replays) {
    carried = session.play(r, {});
    played += carried.inputsPlayed;
  }
  const Verification whole = verify(support::playedReplay(kAssets, 41, "android", posts.back(), 0));
  EXPECT_EQ(carried.games, whole.games);
  EXPECT_EQ(carried.games, (std::vector<ProvenGame>{{12, true}, {2, false}, {3, false}}));
  EXPECT_EQ(carried.endsInGameOver, whole.endsInGameOver);
  EXPECT_EQ(played, replays.back().inputs.size());

  // One that holds win, miss or again cannot be carried on; a refused one is spent.
  SessionVerification scripted(replays[0], kAssets);
  (void)scripted.play(readReplay("seed 41\nplatform android\nwin 2\nmiss\n", 1 << 20), {});
  EXPECT_FALSE(scripted.resumable());
  SessionVerification refused(replays[0], kAssets);
  EXPECT_THROW((void)refused.play(readReplay("seed 41\nplatform android\nclick nosuchthing\n", 1 << 20), {}), Refusal);
  EXPECT_FALSE(refused.resumable());
}

TEST(Verifier, StopsRunsThatWouldNotEndAtTheirCaps) {
  // 100,000 potions take days of game time (with CPU time to spare for a
  // sanitized build).
  VerifyLimits slowMachine;
  slowMachine.maxCpu = std::chrono::minutes(10);
  EXPECT_EQ(refusalOf("seed 5\nplatform android\nwin 100000\n", slowMachine), "over_time_limit");
  EXPECT_EQ(refusalOf("seed 5\nplatform android\nwait 86400000\nwin 1\n", slowMachine), "over_time_limit");
  // A whole day of waiting is within the cap.
  EXPECT_EQ(verify("seed 5\nplatform android\nwait 86400000\n", slowMachine).games,
            (std::vector<ProvenGame>{{0, false}}));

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
