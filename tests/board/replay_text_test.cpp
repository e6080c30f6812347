// Reading posted replays, and how a post relates to the replay a ticket has
// already accepted.
#include "board/replay_text.hpp"

#include <gtest/gtest.h>

#include "board/refusal.hpp"

namespace qwel::board {
namespace {

constexpr std::size_t kCap = 4096;

TEST(ReplayText, RefusesWhatIsNotAWholeReplayScript) {
  struct Case {
    const char* what;
    std::string text;
    int status;
    const char* code;
  };
  const std::vector<Case> cases{
      {"empty", "", 422, "bad_replay"},
      {"truncated mid-line", "seed 5\nplatform android\nwait 1200\npre", 422, "bad_replay"},
      {"truncated mid-word that still parses", "seed 5\nplatform android\nwait 12", 422, "bad_replay"},
      {"a NUL byte", std::string("seed 5\nplatform android\n\0press\n", 31), 422, "bad_replay"},
      {"binary noise", "\x89PNG\r\n\x1a\n\x01\x02", 422, "bad_replay"},
      {"not UTF-8 in a comment", "seed 5\nplatform android\n# caf\xe9\n", 422, "bad_replay"},
      {"an overlong UTF-8 form", "seed 5\nplatform android\n# \xc0\xaf\n", 422, "bad_replay"},
      {"an unknown command", "seed 5\nplatform android\nfly away\n", 422, "bad_replay"},
      {"a wait past a day", "seed 5\nplatform android\nwait 86400001\n", 422, "bad_replay"},
      {"no seed", "platform android\nwait 5\n", 422, "bad_replay"},
      {"no platform", "seed 5\nwait 5\n", 422, "bad_replay"},
      {"over the cap", "seed 5\nplatform android\n" + std::string(kCap, '#') + "\n", 413, "too_large"},
  };
  for (const Case& c : cases) {
    try {
      (void)readReplay(c.text, kCap);
      ADD_FAILURE() << c.what << ": taken";
    } catch (const Refusal& r) {
      EXPECT_EQ(r.status, c.status) << c.what;
      EXPECT_EQ(r.code, c.code) << c.what;
    }
  }
}

TEST(ReplayText, InputsAreTimedByTheExactSumOfTheirWaits) {
  const ReplayText r = readReplay("# a session\nseed 9\nplatform ios\nwait 0.1\nwait 0.2\npress\nwait 1\nrelease\n"
                                  "dump\nwait 0.5\n",
                                  kCap);
  ASSERT_EQ(r.inputs.size(), 2u);
  EXPECT_EQ(r.inputs[0], (TimedInput{300'000'000, "press"}));
  EXPECT_EQ(r.inputs[1], (TimedInput{1'300'000'000, "release"}));
  EXPECT_EQ(r.endPicos, 1'800'000'000);
  EXPECT_EQ(*r.script.settings.seed, 9u);
}

TEST(ReplayText, APostRepeatsExtendsOrConflictsWithTheAcceptedReplay) {
  const std::string head = "seed 9\nplatform android\nwait 1200\npress\nwait 800\nrelease\n";
  const ReplayText accepted = readReplay(head + "wait 500\n", kCap);
  struct Case {
    const char* what;
    std::string next;
    ReplayRelation relation;
  };
  const std::vector<Case> cases{
      {"the same", head + "wait 500\n", ReplayRelation::Repeat},
      {"the same, waits split otherwise", "seed 9\nplatform android\nwait 1000\nwait 200\npress\nwait 800\nrelease\n",
       ReplayRelation::Repeat},
      {"an older, shorter copy", "seed 9\nplatform android\nwait 1200\npress\n", ReplayRelation::Repeat},
      {"more inputs after the end", head + "wait 600\npress\nwait 10\nrelease\n", ReplayRelation::Extends},
      {"more inputs right at the end", head + "wait 500\npress\n", ReplayRelation::Extends},
      {"an input before the accepted end", head + "wait 400\npress\n", ReplayRelation::Conflict},
      {"a different first release", "seed 9\nplatform android\nwait 1200\npress\nwait 801\nrelease\n",
       ReplayRelation::Conflict},
      {"another screen", "seed 9\nplatform android\nscreen 720x1280\nwait 1200\npress\nwait 800\nrelease\n",
       ReplayRelation::Conflict},
  };
  for (const Case& c : cases) EXPECT_EQ(relate(accepted, readReplay(c.next, kCap)), c.relation) << c.what;
}

}  // namespace
}  // namespace qwel::board
