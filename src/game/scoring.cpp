// The two ways a potion ends: the win branch counts the point, keeps the best
// score and brings the next potion; the lose branch ends the game.
#include "game/game_scene.hpp"

namespace qwel {

void GameScene::winBranch() {
  updateAchievement();
  ++punteggio;
  showOnLabel("txtPunteggio", labelText(punteggio));
  platform_.events.potionCompleted({rt_.now(), punteggio});
  if (const double previous = record().value_or(0); punteggio > previous) {
    showOnLabel("txtRecord", labelText(punteggio));
    storeRecord(punteggio);
    submitScore(punteggio);
    platform_.events.newBest({rt_.now(), static_cast<double>(punteggio), previous});
  }
  animazioneVinto();
  nuovaPozione();
}

void GameScene::loseBranch() {
  Element& liquido = element("pozione.liquido");
  Element& mask = element("pozione.effetto._mask");
  tweens_.tint(liquido, kBlack, 0.3);
  tweens_.tint(mask, kBlack, 0.3);
  tweens_.to(mask, Prop::Height, 350, 0.7);
  tweens_.to(element("_top._gc"), Prop::X, -15, 1.0, Ease::QuintOut);
  tweens_.to(element("_top.cmdShare"), Prop::X, 590, 1.0, Ease::QuintOut);
  checkChartBoost();
  emettiSospiro();
  animazioneDocPerso();
  Input& in = rt_.input();
  in.offStagePress();
  in.onClick(cmdNuovo, [this] { nuovoGioco(); });
  tweens_.to(cmdNuovo, Prop::Y, tavolo.y(), 1.0, Ease::QuintOut);
  platform_.events.gameOver({rt_.now(), punteggio, record().value_or(0)});
}

}  // namespace qwel
