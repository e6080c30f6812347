// New game, new potion, and the swap of the glass between potions.
#include "game/game_scene.hpp"

namespace qwel {

void GameScene::nuovoGioco() {
  Element& testa = element("doc.testa");
  tweens_.to(element("_top._gc"), Prop::X, -250, 1.0, Ease::QuintIn);
  tweens_.to(element("_top.cmdShare"), Prop::X, 900, 1.0, Ease::QuintIn);
  tweens_.request({.element = &testa, .to = {{Prop::Rotation, 0}, {Prop::RotationX, 0}}, .duration = 1.0,
                   .ease = Ease::QuintOut});
  element("doc.testa.bocca").showPose(1);
  element("doc.testa.occhio").showPose(1);
  tweens_.to(element("doc.testa.goccia"), Prop::Alpha, 0, 0.5, Ease::QuintOut);
  rt_.input().offClick(cmdNuovo);
  tweens_.to(cmdNuovo, Prop::Y, 1040, 1.0, Ease::QuintOut);
  punteggio = 0;
  showOnLabel("txtPunteggio", "0");
  showOnLabel("txtRecord", labelText(record().value_or(0)));
  nuovaPozione();
  platform_.events.newGame({rt_.now()});
}

void GameScene::nuovaPozione() {
  Input& in = rt_.input();
  in.offStagePress();
  in.offStageRelease();
  _pausa = 0;
  platform_.console.log("nuovo");
  Element& livello1 = element("pozione.livello1");
  Element& livello2 = element("pozione.livello2");
  Element& livello3 = element("pozione.livello3");
  livello1.setVisible(false);
  livello2.setVisible(false);
  livello3.setVisible(false);
  tweens_.to(pozione, Prop::X, -280, 0.6, Ease::QuintIn, 0, [this] { _dopoAnimazione(); });
  tweens_.request({.element = &pozione, .to = {{Prop::X, 320}}, .from = {{Prop::X, 920}}, .duration = 0.6,
                   .ease = Ease::QuintOut, .delay = 0.6, .onComplete = [this] { _dopoAnimazione2(); }});
  // The last potion's fill and tint are dropped; the glass leaves at its level.
  Element& liquido = element("pozione.liquido");
  tweens_.stopTweensOf(liquido);
  tweens_.stopTweensOf(element("pozione.effetto"));
  if (perso) {
    // A new game right after the loss: the lose branch's blackening and
    // swelling end here at their end values, so that they cannot reach into
    // the next glass, which starts black with its surface at 150.85.
    Element& mask = element("pozione.effetto._mask");
    tweens_.stopTweensOf(mask);
    liquido.setTint(kBlack);
    mask.setTint(kBlack);
    mask.setHeight(350);
  }
  pausa = false;
  perso = false;
  rilascio = 0;
  if (random() <= 0.5) {
    numLivelli = 2;
    livello1.setY(70 + random() * 130);
    livello2.setY(250 + random() * 200);
  } else {
    numLivelli = 3;
    livello1.setY(50 + random() * 80);
    livello2.setY(166 + random() * 130);
    livello3.setY(332 + random() * 130);
  }
}

void GameScene::_dopoAnimazione() {
  pozione.setVisible(true);
  pozione.showPose(1 + randomBelow(pozione.poseCount()));
  element("pozione.liquido").setHeight(0);
  Element& effetto = element("pozione.effetto");
  element("pozione.effetto._mask").setHeight(150.85);
  effetto.setY(-6);
}

void GameScene::_dopoAnimazione2() {
  rt_.input().onStagePress([this] { _mouseDown(); });
  Element& livello1 = element("pozione.livello1");
  livello1.setVisible(true);
  livello1.setHeight(randomBelow(OFFSET_LIV) + MIN_LIV);
  tweens_.resumeAll();
}

}  // namespace qwel
