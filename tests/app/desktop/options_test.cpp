// qwel's command line: what it accepts, and clear words for what it does not.
#include <gtest/gtest.h>

#include "app/desktop/options.hpp"

namespace qwel::desktop {
namespace {

TEST(OptionsTest, ReadsEveryOption) {
  const Options o = parseOptions({"--data-dir", "/d", "--size=640x1136", "--fullscreen", "--platform", "ios",
                                  "--seed", "42", "--script", "s.txt", "--screenshot", "a.png@1500",
                                  "--screenshot=b@c.png@20.5", "--quit-after", "9000", "--mute", "--save-replay",
                                  "r.txt", "--assets", "/a", "--atlas-scale", "2", "--board", "http://127.0.0.1:8080/"},
                                 "/default");
  EXPECT_EQ(o.dataDir, "/d");
  EXPECT_EQ(o.size, (std::pair{640, 1136}));
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.platform, PlatformKind::Ios);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.script, "s.txt");
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[0].file, "a.png");
  EXPECT_EQ(o.screenshots[0].ms, 1500);
  EXPECT_EQ(o.screenshots[1].file, "b@c.png");  // the time follows the last @
  EXPECT_EQ(o.screenshots[1].ms, 20.5);
  EXPECT_EQ(o.quitAfterMs, 9000);
  EXPECT_TRUE(o.mute);
  EXPECT_EQ(o.saveReplay, "r.txt");
  EXPECT_EQ(o.assets, "/a");
  EXPECT_EQ(o.atlasScale, 2);
  EXPECT_EQ(o.board, "http://127.0.0.1:8080/");

  const Options none = parseOptions({}, "/default");
  EXPECT_EQ(none.assets, "/default");
  EXPECT_FALSE(none.seed || none.platform || none.size || none.script || none.quitAfterMs || none.atlasScale || none.board);
  EXPECT_TRUE(parseOptions({"--help"}, "").help);
}

TEST(OptionsTest, RejectsWhatItCannotUseNamingTheArgument) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"play"}, "unknown argument 'play'"},
      {{"--size"}, "--size needs a value"},
      {{"--size", "540"}, "--size takes WxH"},
      {{"--size", "0x810"}, "--size takes WxH"},
      {{"--platform", "windows"}, "--platform takes ios or android, not 'windows'"},
      {{"--seed", "-3"}, "--seed takes a whole number"},
      {{"--screenshot", "shot.png"}, "--screenshot takes FILE@MS"},
      {{"--screenshot", "shot.png@soon"}, "must be a number of milliseconds"},
      {{"--quit-after", "-1"}, "--quit-after must be a number of milliseconds"},
      {{"--mute=yes"}, "--mute takes no value"},
      // Times past 24 hours would overflow the clock's microseconds or never come.
      {{"--quit-after", "1e300"}, "--quit-after must be a number of milliseconds from 0 to 86400000, not '1e300'"},
      {{"--quit-after", "86400000.5"}, "--quit-after must be a number of milliseconds from 0 to 86400000"},
      {{"--screenshot", "a.png@1e17"}, "must be a number of milliseconds from 0 to 86400000"},
      {{"--data-dir", "--mute"}, "--data-dir needs a value"},
      {{"--script", ""}, "--script needs a value"},
      // The board's address reaches curl and a folder's name: only a plain http(s) address.
      {{"--board", "ftp://x"}, "--board: a board's address begins with http:// or https://, not 'ftp://x'"},
      {{"--board", "https://me:pw@board.example"}, "--board: a board's address holds no login"},
      {{"--board", "http://board.example:99999"}, "a board's port is a number up to 65535"},
      {{"--board", "http://board.example/a\r\nX-Evil: 1"}, "a board's path holds no spaces, control characters"},
      {{"--board", "http://"}, "a board's address names a host"},
      {{"--atlas-scale", "0"}, "--atlas-scale takes a whole number of pixels per design unit (1 or 2), not '0'"},
  };
  for (const Case& c : cases) {
    try {
      parseOptions(c.args, "");
      ADD_FAILURE() << "accepted " << ::testing::PrintToString(c.args);
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace qwel::desktop
