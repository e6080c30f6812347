// The session every front end composes: a script fed on a front end's clock
// prints what qwel-sim prints, and the sound toggle keeps its presses from
// the game and the replay.
#include <gtest/gtest.h>

#include "session/headless_session.hpp"
#include "session/session.hpp"
#include "test_front.hpp"

namespace qwel {
namespace {

using testing::TestFront;

std::vector<std::string> simLines(const std::string& script, const std::string& kind) {
  std::ostringstream out, err;
  HeadlessConfig c;
  c.assets = QWEL_TEST_ASSET_DIR;
  HeadlessSession sim(c, out, err);
  sim.start();
  for (const Command& cmd : parseScript(script, "test").commands) sim.run(cmd);
  std::vector<std::string> found;
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);)
    if (l.find(" " + kind + ": ") != std::string::npos) found.push_back(l);
  return found;
}

TEST(Session, AScriptFedAtItsInstantsPrintsWhatQwelSimPrintsAlsoForADumpAtAnInputsInstant) {
  // Each dump shares its instant with the input before it; what that input
  // made due at the same instant (a tint of 0 s, a completion) has not run.
  for (const char* script :
       {"wait 1300\npress\ndump\n", "win 1\ndump\nwait 250\nrelease\ndump\n", "miss\ndump\nwait 3000\nagain\ndump\n"}) {
    SCOPED_TRACE(script);
    TestFront f;
    const Script parsed = parseScript(script, "test");
    SessionPlan plan;
    plan.script = &parsed;
    plan.scriptName = "test";
    plan.assets = QWEL_TEST_ASSET_DIR;
    plan.scriptedPictures = true;
    Session session(f.front(), plan);
    session.start();
    // A front end's frames, 60 a second, each feeding what is due by then.
    for (Micros t = 0; session.scriptRunning(); t += kMicrosPerSecond / 60) {
      session.feedScript(t);
      session.advance(t);
    }
    EXPECT_EQ(f.lines("state"), simLines(script, "state"));
    EXPECT_EQ(f.lines("console"), simLines(script, "console"));
  }
  // The case that tells the two apart: qwel-sim's dump right after the press
  // still counts the tint it requested for 0 s.
  EXPECT_NE(simLines("wait 1300\npress\ndump\n", "state"), simLines("wait 1300\npress\nwait 0\ndump\n", "state"));
}

TEST(Session, TheSoundTogglesPressAndReleaseAreTheFeedbackLayersAndNeitherTheGamesNorTheReplays) {
  TestFront f;
  SessionPlan plan;
  plan.record = 5;
  plan.feedback = true;
  std::vector<bool> applied;
  plan.applySound = [&](bool on) { applied.push_back(on); };
  plan.keepReplay = true;
  Session session(f.front(), plan);
  session.start();
  EXPECT_EQ(session.initialRecord(), 5);
  EXPECT_EQ(f.stores.open(kRecordStore).read("record"), 5);
  ASSERT_NE(session.feedback(), nullptr);
  ASSERT_EQ(applied, std::vector<bool>{true});

  const Point toggle = session.feedback()->soundToggle().centre();
  InputEvent press{1300 * kMicrosPerMilli, InputEvent::Kind::Press};
  press.point = toggle;
  InputEvent release = press;
  release.kind = InputEvent::Kind::Release;
  release.at += 80 * kMicrosPerMilli;
  session.input(press);
  session.input(release);
  EXPECT_EQ(applied.back(), false);
  EXPECT_EQ(f.stores.open(kSettingsStore).read("sound"), 0);
  EXPECT_TRUE(f.lines("console").size() == 1) << "only the start's \"nuovo\": " << f.out.str();
  const std::string replay = session.replayText().value();
  EXPECT_EQ(replay.find("press"), std::string::npos) << replay;

  // A press elsewhere is the game's, and the replay holds it.
  press.point = GameHost::kFreePoint;
  press.at = release.at + 100 * kMicrosPerMilli;
  session.input(press);
  EXPECT_EQ(f.lines("console").back().substr(f.lines("console").back().find(": ") + 2), "DOWN");
  EXPECT_NE(session.replayText().value().find("press"), std::string::npos);
}

}  // namespace
}  // namespace qwel
