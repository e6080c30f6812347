// Interstitial ads: set up first at start-up (they also tell the platform),
// and shown after the 5th lost game, then after 6 more, 7 more, and so on.
#include "game/game_scene.hpp"
#include "services/game_config.hpp"

namespace qwel {

void GameScene::setupAds() {
  chartboost = &platform_.ads;
  tentativi = 0;
  IOS = chartboost->isIOS();
  const AdIds& ids = IOS ? gameConfig().iosAds : gameConfig().androidAds;
  chartboost->initialise(ids.appId, ids.appSignature);
  chartboost->cacheInterstitial(chartboost->defaultLocation());
  tentativiMax = 5;
}

void GameScene::checkChartBoost() {
  ++tentativi;
  if (tentativi < tentativiMax) return;
  platform_.console.log("chartboost!");
  ++tentativiMax;
  tentativi = 0;
  chartboost->showInterstitial(chartboost->defaultLocation());
  chartboost->cacheInterstitial(chartboost->defaultLocation());
}

}  // namespace qwel
