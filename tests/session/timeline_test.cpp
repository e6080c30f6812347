// Scripts turned into timed inputs for another front end.
#include <gtest/gtest.h>

#include <sstream>

#include "session/headless_session.hpp"
#include "session/timeline.hpp"

namespace qwel {
namespace {

HeadlessConfig config() {
  HeadlessConfig c;
  c.assets = QWEL_TEST_ASSET_DIR;
  c.seed = 3;
  return c;
}

std::vector<TimedStep> timeline(const std::string& text, bool answersFromScript = true) {
  return timelineOf(parseScript(text, "test"), config(), "test", answersFromScript);
}

bool is(const TimedStep& s, InputEvent::Kind k) { return s.input && s.input->kind == k; }

TEST(TimelineTest, WaitingCommandsBecomeTheInputsTheSimDispatchedAtTheirInstants) {
  const std::string script = "win 1\ndump\nmiss\nwait 1500.25\nclick cmdShare\ndump\n";
  // The same script on qwel-sim itself: its DOWN and UP lines are the presses and releases.
  std::ostringstream out, err;
  HeadlessConfig c = config();
  HeadlessSession session(c, out, err);
  session.start();
  for (const Command& cmd : parseScript(script, "test").commands) session.run(cmd);
  std::vector<std::string> downUp;
  std::istringstream lines(out.str());
  for (std::string l; std::getline(lines, l);)
    if (l.find("console: DOWN") != std::string::npos || l.find("console: UP") != std::string::npos)
      downUp.push_back(l.substr(0, l.find(' ')) + (l.find("DOWN") != std::string::npos ? " press" : " release"));

  const std::vector<TimedStep> t = timeline(script);
  std::vector<std::string> pours;
  for (const TimedStep& in : t)
    if (is(in, InputEvent::Kind::Press) || is(in, InputEvent::Kind::Release))
      pours.push_back(formatMillis(in.at) + " " + commandText(commandOf(*in.input)));
  EXPECT_EQ(pours, downUp);

  // The dumps keep their places; the click names its element by its full path.
  ASSERT_GE(t.size(), 3u);
  const TimedStep& click = t[t.size() - 2];
  ASSERT_TRUE(click.input);
  EXPECT_EQ(commandText(commandOf(*click.input)), "click _top.cmdShare");
  EXPECT_EQ(click.at, t[t.size() - 3].at + 1500250);
  EXPECT_FALSE(t.back().input);
  EXPECT_EQ(t.back().at, click.at);
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const TimedStep& in) { return !in.input; }), 2);
}

TEST(TimelineTest, ScriptedAnswersKeepTheirInstantsAndWords) {
  const std::vector<TimedStep> t = timeline("wait 10\npg signin\nwait 5\npg scores board 1,2\npicture loaded\n");
  std::vector<std::string> heard;
  for (const TimedStep& s : t) heard.push_back(formatMillis(s.at) + " " + commandText(commandOf(*s.input)));
  EXPECT_EQ(heard, (std::vector<std::string>{"10 pg signin", "15 pg scores board 1,2", "15 picture loaded"}));
}

TEST(TimelineTest, ScriptProblemsNameTheLineWithQwelSimsStatus) {
  struct Case {
    const char* script;
    bool answersFromScript;
    int status;
    const char* message;
  };
  const Case cases[] = {
      // A front end whose services answer by themselves takes no answers from a script.
      {"wait 10\ngc auth\n", false, 2, "test:2: 'gc auth' answers a platform service"},
      {"press nowhere\n", true, 2, "test:1: the scene has no element named 'nowhere'"},
      {"again\n", true, 4, "test:1: again: the new-game button did not come within 60 s"},
  };
  for (const Case& c : cases) {
    try {
      timeline(c.script, c.answersFromScript);
      ADD_FAILURE() << c.script;
    } catch (const Failure& e) {
      EXPECT_EQ(e.status, c.status);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace qwel
