// Sessions written back as scripts that qwel-sim replays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/host/replay.hpp"

namespace qwel {
namespace {

TEST(ReplayTest, WritesSettingsThenExactWaitsThenPrimitiveInputsAndReadsBack) {
  Replay r({77, "ios", {540, 810}, 12});
  using K = InputEvent::Kind;
  // Target and number default to empty and zero, so a plain press or release gives neither, a tilt
  // passes {} to reach its number, and a press on an element gives just its name.
  auto event = [](Micros at, K kind, std::string target = {}, double number = 0) {
    InputEvent e{at, kind};
    e.target = std::move(target);
    e.number = number;
    return e;
  };
  r.add(event(1200000, K::Press));
  r.add(event(1432567, K::Release));
  // This shares its instant with the release before it, so no wait comes between the two lines and
  // the order of the add calls decides the order in the script.
  r.add(event(1432567, K::Tilt, {}, -0.25));
  r.add(event(5000001, K::Press, "cmdNuovo"));
  r.add(event(5000001, K::Release, "cmdNuovo"));
  // The argument is the session's end: 6000000 less the last input at 5000001 leaves 999999 µs,
  // written as the closing "wait 999.999".
  const std::string text = r.text(6000000);
  EXPECT_EQ(text,
            "# A session of qwel, replayable with qwel-sim.\n"
            "seed 77\nplatform ios\nscreen 540x810\nrecord 12\n"
            "wait 1200\npress\nwait 232.567\nrelease\ntilt -0.25\n"
            "wait 3567.434\npress cmdNuovo\nrelease cmdNuovo\nwait 999.999\n");

  const Script back = parseScript(text, "replay");
  EXPECT_EQ(back.settings.seed, 77u);
  EXPECT_EQ(back.settings.platform, "ios");
  EXPECT_EQ(back.settings.screen, (std::pair{540, 810}));
  EXPECT_EQ(back.settings.record, 12);
  Micros t = 0;
  // Each wait is turned back to microseconds before it is added: 1200000 + 232567 + 3567434 +
  // 999999 = 6000000.
  for (const Command& c : back.commands)
    if (c.kind == Command::Kind::Wait) t += millisToMicros(c.number);
  EXPECT_EQ(t, 6000000);  // the waits add up to the session's end, to the microsecond
}

TEST(ReplayTest, AnswersAreWrittenAsTheCommandsThatGiveThem) {
  using K = InputEvent::Kind;
  Replay r({1, "android", {640, 960}, std::nullopt});
  InputEvent scores{100000, K::PgScores};
  // Of this entry's fields, just the display text "1,000" appears in the expected command.
  scores.scores = std::make_shared<const ScoresLoaded>(ScoresLoaded{"board", {{"1,000", 1000, "1", 1, "p", "id", "0"}}});
  r.add(scores);
  InputEvent loaded{100000, K::PictureLoaded};
  loaded.picture = Picture::blank(1, 1);
  r.add(loaded);
  InputEvent score{100000, K::GcScore};
  score.number = 12;
  r.add(score);
  r.add({100000, K::ShareDone});
  const std::string text = r.text(100000);
  EXPECT_NE(text.find("wait 100\npg scores board [\"1,000\"]\npicture loaded\ngc score 12\nshare done\n"),
            std::string::npos)
      << text;
  // A display text that holds a comma reads back whole.
  const Script back = parseScript(text, "replay");
  // An ASSERT, since indexing commands[1] below would be undefined on a shorter list; commands[0]
  // is the wait.
  ASSERT_GE(back.commands.size(), 2u);
  EXPECT_EQ(back.commands[1].texts, (std::vector<std::string>{"1,000"}));
}

TEST(ReplayTest, SavesAtomicallyAndSaysWhyItCannot) {
  const auto dir = std::filesystem::temp_directory_path() / ("qwel-replay-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Replay r({1, "android", {640, 960}, std::nullopt});
  r.add({5000, InputEvent::Kind::Press});
  // A false result means the save succeeded; a true one means it failed.
  EXPECT_FALSE(r.save(dir / "session.txt", 5000));
  std::ifstream in(dir / "session.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), r.text(5000));
  EXPECT_TRUE(r.save(dir / "no-such-folder" / "session.txt", 5000));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qwel
