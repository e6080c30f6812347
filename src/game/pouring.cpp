// Press and release: pouring, the fill curves of the four kinds, and judging
// each release against the visible band.
#include <cmath>
#include <string>

#include "game/fill_curves.hpp"
#include "game/game_scene.hpp"

namespace qwel {

void GameScene::_mouseDown() {
  cRiempimento = _riempimento->play(_pausa, 0);
  if (_tutorial.alpha() != 0) tweens_.to(_tutorial, Prop::Alpha, 0, 0.5);
  DX = !DX;
  Element& pouring = DX ? manoSX : manoDX;
  Element& other = DX ? manoDX : manoSX;
  tweens_.to(other, Prop::Rotation, DX ? 0 : 180, 0.3, Ease::QuintOut, 0.2);
  tweens_.stopTweensOf(pouring);
  pouring.setRotation(DX ? 180 : 0);
  pouring.showPose(2);
  element("doc.testa.bocca").showPose(1 + randomBelow(3));
  rt_.input().onStageRelease([this] { _mouseUp(); });
  const Color C = static_cast<Color>(randomBelow(16777215));
  platform_.console.log("DOWN");
  Element& colore = pouring.child("colore");
  if (!pausa) {
    tweens_.tint(colore, C, 0);
    requestFillCurve(pozione.pose());
  } else {
    tweens_.resumeAll();
    tweens_.tint(colore, static_cast<Color>(randomBelow(16777215)), 0);
  }
  tweens_.tint(element("pozione.liquido"), C, 0.3);
  tweens_.tint(element("pozione.effetto._mask"), C, 0.3);
}

void GameScene::requestFillCurve(int kind) {
  Element& liquido = element("pozione.liquido");
  Element& effetto = element("pozione.effetto");
  for (const FillStep& step : fillCurve(kind)) {
    tweens_.to(liquido, Prop::Height, step.to, step.duration, step.ease, step.delay);
    tweens_.to(effetto, Prop::Y, step.to, step.duration, step.ease, step.delay);
  }
}

void GameScene::_mouseUp() {
  _pausa = static_cast<std::int32_t>(cRiempimento->positionMs());
  cRiempimento->stop();
  element("doc.testa.bocca").showPose(1);
  manoDX.showPose(1);
  manoSX.showPose(1);
  rt_.input().offStageRelease();
  platform_.console.log("UP");
  tweens_.pauseAll();
  Element& occhio = element("doc.testa.occhio");
  occhio.setScaleY(1);
  occhio.setRotation(0);
  tweens_.to(DX ? manoSX : manoDX, Prop::Rotation, 90, 1.0, Ease::QuintOut);
  pausa = true;
  const double level = element("pozione.liquido").height();
  element("pozione.effetto").setY(level);
  ++rilascio;

  // The n-th release is judged against band n; both ends of a band count.
  Element& band = livello(rilascio);
  const JudgedRelease release = judged(band, level);
  if (band.y() <= level && band.y() + band.height() >= level) {
    platform_.console.log("OK");
    band.setVisible(false);
    const bool another = rilascio == 1 || (rilascio == 2 && numLivelli == 3);
    if (another) {
      Element& next = livello(rilascio + 1);
      next.setVisible(true);
      next.setHeight(randomBelow(OFFSET_LIV) + MIN_LIV);
    }
    platform_.events.bandMet(release);
  } else {
    platform_.console.log("perso");
    perso = true;
    platform_.events.bandMissed(release);
  }

  if (!perso && numLivelli == rilascio) winBranch();
  if (perso) loseBranch();
}

JudgedRelease GameScene::judged(const Element& band, double level) const {
  JudgedRelease r;
  r.at = rt_.now();
  r.kind = pozione.pose();
  r.band = rilascio;
  r.bands = numLivelli;
  r.level = level;
  r.bandY = band.y();
  r.bandHeight = band.height();
  r.pressedSeconds = pressingTimeAt(r.kind, level);
  r.offsetSeconds = r.pressedSeconds - pressingTimeAt(r.kind, r.middle());
  r.fillSpeed = fillSpeedAt(r.kind, r.pressedSeconds);
  return r;
}

}  // namespace qwel
