/*
 * Lists the dotted paths the scene must hold, each with the number of poses it needs, 0 where none
 * is asked for. GameScene's constructor has the list checked before it binds its first element.
 */
#include "game/scene_contract.hpp"

namespace qwel {

// Built on the first call and kept for the run. A path used by GameScene::element but not listed
// here would fail only at its first look-up.
const std::vector<RequiredElement>& gameSceneContract() {
  static const std::vector<RequiredElement> contract = {
      {"_top", 0},
      {"_top.txtPunteggio", 0},
      {"_top.txtPunteggio.txt", 0},
      {"_top.txtPunteggio.txt_", 0},
      {"_top.txtRecord", 0},
      {"_top.txtRecord.txt", 0},
      {"_top.txtRecord.txt_", 0},
      {"_top._gc", 0},
      {"_top.cmdShare", 0},
      {"_tutorial", 0},
      {"cmdNuovo", 0},
      {"tavolo", 0},
      {"doc", 0},
      {"doc.testa", 0},
      {"doc.corpo", 0},
      {"doc.testa.bocca", 4},
      {"doc.testa.occhio", 2},
      {"doc.testa.goccia", 0},
      {"doc.testa.baffi", 0},
      {"doc.testa.ombraBaffi", 0},
      {"luce", 0},
      {"manoDX", 2},
      {"manoDX.colore", 0},
      {"manoSX", 2},
      {"manoSX.colore", 0},
      {"pozione", 4},
      {"pozione.liquido", 0},
      {"pozione.effetto", 0},
      {"pozione.effetto._mask", 0},
      {"pozione.livello1", 0},
      {"pozione.livello2", 0},
      {"pozione.livello3", 0},
  };
  return contract;
}

}  // namespace qwel
