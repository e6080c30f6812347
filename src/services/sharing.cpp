// Sharing the last score: the share button hands the share sheet a subject, a
// message with the score and the store link, and the share picture.
#include "game/game_scene.hpp"
#include "services/game_config.hpp"

namespace qwel {

void GameScene::setupSharing() {
  rt_.input().onClick(_top.child("cmdShare"), [this] { fcmdShare(); });
  bitmp = Picture::blank(512, 512);
  loader = &platform_.pictures;
  loader->load("/img.png", [this](const Picture& p) { onComplete(p); });
  shareSheet = &platform_.share;
  SHAREMSG = IOS ? " potions in the #QWEL, #Brewfiend game on iOS " + gameConfig().iosStoreLink
                  : " potions in the #QWEL, #Brewfiend game on Android " + gameConfig().androidStoreLink;
}

void GameScene::onComplete(const Picture& picture) { bitmp = picture; }

void GameScene::fcmdShare() {
  if (!shareSheet->isGenericShareAvailable()) return;
  Element& button = _top.child("cmdShare");
  const std::string message = "OMG! I mixed " + _top.child("txtPunteggio").child("txt").text() + SHAREMSG;
  auto request = shareSheet->shareGeneric("QWEL", message, false, bitmp, button.x() + button.width() / 2,
                                          button.y() + button.height() / 2);
  if (request) request->onNotice([this] { platform_.console.log("Generic share completed."); });
}

}  // namespace qwel
