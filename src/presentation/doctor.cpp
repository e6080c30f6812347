// The doctor: breathing, idle blinks and moustache twitches, the laugh at a
// completed potion, the sigh and one of five faces at a lost one.
//
// Pausing all tweens at a release holds the breathing and any blink or twitch
// under way; nothing here checks for it, it falls out of the tween facility.
// The head reset after a laugh is the one move a release does not hold.
#include "game/game_scene.hpp"

namespace qwel {

void GameScene::ispiro() {
  Element& corpo = element("doc.corpo");
  Element& testa = element("doc.testa");
  tweens_.to(corpo, Prop::Y, corpo.y() - 10, 6.0, Ease::QuintIn, 0, [this] { espiro(); });
  tweens_.to(testa, Prop::Y, testa.y() + 4, 6.0, Ease::QuintIn);
}

void GameScene::espiro() {
  Element& corpo = element("doc.corpo");
  Element& testa = element("doc.testa");
  tweens_.to(corpo, Prop::Y, corpo.y() + 10, 6.0, Ease::QuintOut, 2.0, [this] { ispiro(); });
  tweens_.to(testa, Prop::Y, testa.y() - 4, 6.0, Ease::QuintOut, 2.0);
}

void GameScene::ftimerMovimentiCasuali() {
  Element& testa = element("doc.testa");
  Element& occhio = element("doc.testa.occhio");
  if (testa.rotationX() != 0 || occhio.rotation() != 0) return;
  if (random() <= 0.3 && occhio.pose() == 1) {
    tweens_.to(occhio, Prop::ScaleY, 0, 0.2, kDefaultEase, 1.0);
    tweens_.to(occhio, Prop::ScaleY, 1, 0.2, kDefaultEase, 1.2);
  }
  if (random() <= 0.25) {
    cDoc = suonoBaffi->play(0, 0);
    for (Element* e : {&element("doc.testa.baffi"), &element("doc.testa.ombraBaffi")}) {
      const double y = e->y();
      tweens_.to(*e, Prop::Y, y - 4, 0.2);
      tweens_.to(*e, Prop::Y, y, 0.2, kDefaultEase, 0.25);
    }
  }
}

void GameScene::animazioneVinto() {
  risataMalvagia();
  Element& testa = element("doc.testa");
  element("doc.testa.bocca").showPose(4);
  tweens_.to(testa, Prop::RotationX, -15, 1.0);
  tweens_.request({.element = &element("doc.testa.occhio"),
                   .to = {{Prop::Rotation, 180}, {Prop::X, 40}, {Prop::Y, -105}},
                   .duration = 0.7});
  if (_resetTesta) rt_.timers().cancel(*_resetTesta);
  _resetTesta = rt_.timers().after(1200, [this] { resetTesta(); });
}

void GameScene::resetTesta() {
  if (_resetTesta) rt_.timers().cancel(*_resetTesta);
  Element& testa = element("doc.testa");
  element("doc.testa.bocca").showPose(1);
  // The reset always finishes: a release that comes while it runs (a quick
  // first press on the next potion) must not leave the head tilted and the
  // eye turned, which would also stop every idle movement.
  tweens_.request({.element = &testa, .to = {{Prop::RotationX, 0}}, .duration = 0.8, .heldByPause = false});
  tweens_.request({.element = &element("doc.testa.occhio"),
                   .to = {{Prop::Rotation, 0}, {Prop::X, 35}, {Prop::Y, -98}},
                   .duration = 0.4,
                   .heldByPause = false});
}

namespace {
SoundInstance& voice(SoundSystem& sound, std::unique_ptr<SoundInstance>& slot, const char* stem, std::int32_t k) {
  if (!slot) slot = sound.makeInstance(stem + std::to_string(k + 1));
  return *slot;
}
}  // namespace

void GameScene::risataMalvagia() {
  const std::int32_t k = randomBelow(5);
  cDoc = voice(platform_.sound, risate_[static_cast<std::size_t>(k)], "_risata", k).play(0, 0);
}

void GameScene::emettiSospiro() {
  const std::int32_t k = randomBelow(5);
  cDoc = voice(platform_.sound, sospiri_[static_cast<std::size_t>(k)], "_sospiro", k).play(0, 0);
}

void GameScene::animazioneDocPerso() {
  Element& testa = element("doc.testa");
  Element& occhio = element("doc.testa.occhio");
  Element& goccia = element("doc.testa.goccia");
  occhio.setScaleY(1);
  occhio.setRotation(0);
  auto dismayed = [&] {
    element("doc.testa.bocca").showPose(2);
    occhio.showPose(2);
  };
  auto sweat = [&] { tweens_.to(goccia, Prop::Alpha, 1, 1.0, Ease::QuintOut); };
  switch (randomBelow(5)) {
    case 0:
      tweens_.to(testa, Prop::Rotation, random() <= 0.5 ? 15 : -15, 1.0, Ease::ElasticInOut);
      sweat();
      break;
    case 1:
      dismayed();
      break;
    case 2:
      tweens_.to(testa, Prop::Rotation, random() <= 0.5 ? 30 : -30, 1.0, Ease::ElasticInOut);
      dismayed();
      break;
    case 3:
      sweat();
      break;
    default:
      sweat();
      tweens_.to(testa, Prop::RotationX, 15, 1.0, Ease::BackOut);
      break;
  }
}

}  // namespace qwel
