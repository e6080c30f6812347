// The interstitial cadence and the ad client's set-up.
#include "../game/sim_run.hpp"
#include "services/game_config.hpp"

namespace qwel {
namespace {

using testing::count;
using testing::SimRun;

TEST(Ads, InterstitialsComeAfterLostGames5_11_18_26AndEachShowIsFollowedByOnePreload) {
  SimRun run;
  std::vector<int> shownAfter;
  for (int game = 1; game <= 30; ++game) {
    const int before = count(run.texts("call"), "ads.show Default");
    run.script("miss");
    if (count(run.texts("call"), "ads.show Default") > before) shownAfter.push_back(game);
    if (game == 5) {
      EXPECT_EQ(run.game().tentativi, 0);
      EXPECT_EQ(run.game().tentativiMax, 6);
    }
    run.script("again");
  }
  EXPECT_EQ(shownAfter, (std::vector<int>{5, 11, 18, 26}));
  EXPECT_EQ(count(run.texts("console"), "chartboost!"), 4);
  // The call log: one pre-load at start-up, then a show and a pre-load, in that order, each time.
  std::vector<std::string> adCalls;
  for (const std::string& c : run.texts("call"))
    if (c.rfind("ads.", 0) == 0) adCalls.push_back(c);
  const AdIds& android = gameConfig().androidAds;
  std::vector<std::string> expected = {"ads.init " + android.appId + " " + android.appSignature, "ads.cache Default"};
  for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {"ads.show Default", "ads.cache Default"});
  EXPECT_EQ(adCalls, expected);
}

TEST(Ads, EachPlatformInitialisesWithItsOwnIds) {
  HeadlessConfig ios;
  ios.platform = PlatformKind::Ios;
  SimRun iosRun(ios);
  const GameConfig& cfg = gameConfig();
  ASSERT_NE(cfg.iosAds.appId, cfg.androidAds.appId);
  EXPECT_EQ(iosRun.texts("call").front(), "ads.init " + cfg.iosAds.appId + " " + cfg.iosAds.appSignature);
  EXPECT_TRUE(iosRun.game().IOS);
  SimRun androidRun;
  EXPECT_EQ(androidRun.texts("call").front(), "ads.init " + cfg.androidAds.appId + " " + cfg.androidAds.appSignature);
  EXPECT_FALSE(androidRun.game().IOS);
}

TEST(Ads, CompletedPotionsAndNewGamesLeaveTheCountersAlone) {
  SimRun run;
  run.script("miss\nagain\nwin 2\nmiss\nagain\nwin 1");
  EXPECT_EQ(run.game().tentativi, 2);
  EXPECT_EQ(run.game().tentativiMax, 5);
}

}  // namespace
}  // namespace qwel
