// The share button: message, picture and anchor on both platforms.
#include "../game/sim_run.hpp"
#include "services/game_config.hpp"

namespace qwel {
namespace {

using testing::count;
using testing::SimRun;

std::vector<std::string> shares(const SimRun& run) {
  std::vector<std::string> out;
  for (const std::string& c : run.texts("call"))
    if (c.rfind("share.share", 0) == 0) out.push_back(c);
  return out;
}

std::string expectedShare(SimRun& run, const std::string& score, const std::string& tail, const char* picture) {
  Element& b = run.el("_top.cmdShare");
  return "share.share \"QWEL\" \"OMG! I mixed " + score + tail + "\" false " + picture + " " +
         formatNumber(b.x() + b.width() / 2) + " " + formatNumber(b.y() + b.height() / 2);
}

TEST(Sharing, TheMessageCarriesTheScoreAndThePlatformsLink) {
  const GameConfig& cfg = gameConfig();
  struct Case {
    const char* platform;
    std::string tail;
  };
  const Case cases[] = {
      {"ios", " potions in the #QWEL, #Brewfiend game on iOS " + cfg.iosStoreLink},
      {"android", " potions in the #QWEL, #Brewfiend game on Android " + cfg.androidStoreLink},
  };
  for (const Case& c : cases) {
    HeadlessConfig config;
    config.platform = platformNamed(c.platform).value();
    SimRun run(config);
    run.script("win 7\nmiss\nwait 1000\nclick cmdShare");
    ASSERT_DOUBLE_EQ(run.el("_top.cmdShare").x(), 590);
    EXPECT_EQ(shares(run), std::vector<std::string>{expectedShare(run, "7", c.tail, "blank")}) << c.platform;
    run.script("picture loaded\nclick cmdShare\nshare done");
    EXPECT_EQ(shares(run).back(), expectedShare(run, "7", c.tail, "/img.png")) << "the loaded picture, once loaded";
    EXPECT_EQ(count(run.texts("console"), "Generic share completed."), 1);
  }
}

TEST(Sharing, ALostGameWithoutPotionsAndAClickAfterANewGameBeganBothCarryZero) {
  SimRun run;
  run.script("miss\nwait 1000\nclick cmdShare\nagain\nwin 3\nmiss\nwait 1000\nclick cmdNuovo\nwait 100\nclick cmdShare");
  const auto sent = shares(run);
  ASSERT_EQ(sent.size(), 2u) << "the button sliding out is still under the finger";
  EXPECT_NE(sent[0].find("\"OMG! I mixed 0 potions"), std::string::npos);
  EXPECT_NE(sent[1].find("\"OMG! I mixed 0 potions"), std::string::npos) << "the label already shows 0";
}

TEST(Sharing, AFailedPictureKeepsTheBlankOneAndNoShareSheetMeansNothing) {
  SimRun failed;
  failed.script("picture failed\nmiss\nwait 1000\nclick cmdShare");
  EXPECT_NE(shares(failed).at(0).find(" false blank "), std::string::npos);
  HeadlessConfig c;
  c.shareAvailable = false;
  SimRun none(c);
  none.script("miss\nwait 1000\nclick cmdShare\nshare done");
  EXPECT_TRUE(shares(none).empty());
  EXPECT_EQ(count(none.texts("console"), "Generic share completed."), 0);
}

}  // namespace
}  // namespace qwel
