// Scripts turned into timed inputs for the window, and sessions written back
// as scripts that qwel-sim replays.
#include <gtest/gtest.h>

#include <sstream>

#include "app/desktop/timeline.hpp"

namespace qwel::desktop {
namespace {

sim::SessionConfig config() {
  sim::SessionConfig c;
  c.assets = QWEL_TEST_ASSET_DIR;
  c.seed = 3;
  return c;
}

std::vector<TimedInput> timeline(const std::string& text) {
  return timelineOf(sim::parseScript(text, "test"), config(), "test");
}

TEST(TimelineTest, WaitingCommandsBecomeTheInputsTheSimDispatchedAtTheirInstants) {
  const std::string script = "win 1\ndump\nmiss\nwait 1500.25\nclick cmdShare\ndump\n";
  // The same script on qwel-sim itself: its DOWN and UP lines are the presses and releases.
  std::ostringstream out, err;
  sim::SessionConfig c = config();
  sim::Session session(c, out, err);
  session.start();
  for (const sim::Command& cmd : sim::parseScript(script, "test").commands) session.run(cmd);
  std::vector<std::string> downUp;
  std::istringstream lines(out.str());
  for (std::string l; std::getline(lines, l);)
    if (l.find("console: DOWN") != std::string::npos || l.find("console: UP") != std::string::npos)
      downUp.push_back(l.substr(0, l.find(' ')) + (l.find("DOWN") != std::string::npos ? " press" : " release"));

  const std::vector<TimedInput> t = timeline(script);
  std::vector<std::string> pours;
  for (const TimedInput& in : t)
    if (in.command.kind == sim::Command::Kind::Press || in.command.kind == sim::Command::Kind::Release)
      pours.push_back(sim::formatMillis(in.at) + " " + sim::commandText(in.command));
  EXPECT_EQ(pours, downUp);

  // The dumps keep their places; the click names its element by its full path.
  ASSERT_GE(t.size(), 3u);
  const TimedInput& click = t[t.size() - 2];
  EXPECT_EQ(sim::commandText(click.command), "click _top.cmdShare");
  EXPECT_EQ(click.at, t[t.size() - 3].at + 1500250);
  EXPECT_EQ(t.back().command.kind, sim::Command::Kind::Dump);
  EXPECT_EQ(t.back().at, click.at);
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const TimedInput& in) { return in.command.kind == sim::Command::Kind::Dump; }), 2);
}

TEST(TimelineTest, ScriptProblemsNameTheLineWithQwelSimsStatus) {
  struct Case {
    const char* script;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"wait 10\ngc auth\n", 2, "test:2: 'gc auth' answers a platform service"},
      {"press nowhere\n", 2, "test:1: the scene has no element named 'nowhere'"},
      {"again\n", 4, "test:1: again: the new-game button did not come within 60 s"},
  };
  for (const Case& c : cases) {
    try {
      timeline(c.script);
      ADD_FAILURE() << c.script;
    } catch (const sim::SimFailure& e) {
      EXPECT_EQ(e.status, c.status);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(ReplayTest, WritesSettingsThenExactWaitsThenPrimitiveInputsAndReadsBack) {
  Replay r({77, "ios", {540, 810}, 12});
  r.input(1200000, {sim::Command::Kind::Press, 0, {}, 0, {}});
  r.input(1432567, {sim::Command::Kind::Release, 0, {}, 0, {}});
  r.input(1432567, {sim::Command::Kind::Tilt, 0, {}, -0.25, {}});
  r.input(5000001, {sim::Command::Kind::Press, 0, "cmdNuovo", 0, {}});
  r.input(5000001, {sim::Command::Kind::Release, 0, "cmdNuovo", 0, {}});
  const std::string text = r.text(6000000);
  EXPECT_EQ(text,
            "# A session of qwel, replayable with qwel-sim.\n"
            "seed 77\nplatform ios\nscreen 540x810\nrecord 12\n"
            "wait 1200\npress\nwait 232.567\nrelease\ntilt -0.25\n"
            "wait 3567.434\npress cmdNuovo\nrelease cmdNuovo\nwait 999.999\n");

  const sim::Script back = sim::parseScript(text, "replay");
  EXPECT_EQ(back.settings.seed, 77u);
  EXPECT_EQ(back.settings.platform, "ios");
  EXPECT_EQ(back.settings.screen, (std::pair{540, 810}));
  EXPECT_EQ(back.settings.record, 12);
  Micros t = 0;
  for (const sim::Command& c : back.commands)
    if (c.kind == sim::Command::Kind::Wait) t += millisToMicros(c.number);
  EXPECT_EQ(t, 6000000);  // the waits add up to the session's end, to the microsecond
}

}  // namespace
}  // namespace qwel::desktop
