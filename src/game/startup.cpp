// Start-up, the record store, screen fitting, activation and labels.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "game/game_scene.hpp"
#include "game/scene_contract.hpp"
#include "runtime/number_text.hpp"

namespace qwel {

namespace {
// Checks the whole contract before the first element is bound, so that a
// broken scene is reported with everything it lacks.
Element& checkedTop(Element& scene, const char* name) {
  checkSceneContract(scene, gameSceneContract(), "scene");
  return scene.child(name);
}
}  // namespace

GameScene::GameScene(GamePlatform& platform)
    : _top(checkedTop(platform.scene, "_top")),
      _tutorial(platform.scene.child("_tutorial")),
      cmdNuovo(platform.scene.child("cmdNuovo")),
      tavolo(platform.scene.child("tavolo")),
      doc(platform.scene.child("doc")),
      luce(platform.scene.child("luce")),
      manoDX(platform.scene.child("manoDX")),
      manoSX(platform.scene.child("manoSX")),
      pozione(platform.scene.child("pozione")),
      platform_(platform),
      rt_(platform.runtime),
      tweens_(platform.runtime.tweens()) {}

void GameScene::start() {
  setupAds();
  SoundSystem& sound = platform_.sound;
  sound.setAmbientMode();
  platform_.display.setRenderQuality(RenderQuality::Low);
  platform_.display.setStageAlignment(StageAlignment::Bottom);
  canzone = sound.makeInstance("musica");
  canzone->play(0, 999);  // the handle is dropped: the music is never stopped
  _riempimento = sound.makeInstance("riempimento");
  _pausa = 0;
  rt_.onActivated([this] { onActive(); });
  rt_.onDeactivated([this] { onExit(); });
  openRecordStore();
  DX = true;
  rilascio = 0;
  perso = false;
  punteggio = 0;
  numLivelli = 0;
  pausa = false;
  nuovoGioco();
  fitScreen();
  OFFSET_LIV = 25;
  MIN_LIV = 25;
  pozione.setVisible(false);
  element("doc.testa.goccia").setAlpha(0);
  ispiro();
  timerMovimentiCasuali = rt_.timers().makeRepeating(4000, [this] { ftimerMovimentiCasuali(); });
  rt_.timers().start(timerMovimentiCasuali);
  suonoBaffi = sound.makeInstance("_baffi");
  // The doctor's voices are made now rather than at their first use, so that
  // no frame of the game has to.
  for (std::size_t k = 0; k < risate_.size(); ++k) {
    risate_[k] = sound.makeInstance("_risata" + std::to_string(k + 1));
    sospiri_[k] = sound.makeInstance("_sospiro" + std::to_string(k + 1));
  }
  setupSharing();
  setupGameService();
  my_acc = &platform_.accelerometer;
  my_acc->start([this](const AccelerometerReading& r) { onAccUpdate(r); });
}

void GameScene::openRecordStore() {
  sho = &platform_.stores.open(kRecordStore);
  if (!sho->read(kRecordKey)) storeRecord(0);
}

void GameScene::storeRecord(double value) {
  sho->write(kRecordKey, value);
  sho->flush();
}

std::optional<double> GameScene::record() const {
  if (sho == nullptr) return std::nullopt;
  return sho->read(kRecordKey);
}

void GameScene::fitScreen() {
  const ScreenSize screen = platform_.display.screenSize();
  const double W = screen.width, H = screen.height;
  tempBarraY = 1.5 * W;
  if (tempBarraY < H) {
    // The stage's width spans the screen and the extra height lies above the
    // design area: lift the top bar and the lamp by it.
    const double E = (H - tempBarraY) * 640.0 / W;
    _top.setY(20 - E);
    luce.setY(-20 - E);
  } else {
    _top.setY(8);
  }
}

void GameScene::onActive() { platform_.sound.setVolume(1, 0); }
void GameScene::onExit() { platform_.sound.setVolume(0, 0); }

void GameScene::showOnLabel(const char* label, const std::string& text) {
  Element& l = _top.child(label);
  l.child("txt").setText(text);
  l.child("txt_").setText(text);
}

std::string labelText(double value) { return numberText(value); }

std::int32_t GameScene::randomBelow(std::int32_t n) {
  return static_cast<std::int32_t>(random() * static_cast<double>(n));
}

Element& GameScene::element(ElementPath path) {
  const std::size_t size = elementCache_.size();
  for (std::size_t probe = 0, at = path.hash() % size; probe < size; ++probe, at = (at + 1) % size) {
    CachedElement& slot = elementCache_[at];
    if (slot.hash == path.hash() && slot.path == path.text()) return *slot.element;
    if (!slot.path.empty()) continue;
    Element* e = platform_.scene.findPath(path.text());
    if (e == nullptr) throw std::logic_error("scene element missing: " + std::string(path.text()));
    slot = {path.hash(), path.text(), e};
    return *e;
  }
  Element* e = platform_.scene.findPath(path.text());  // more paths than the cache holds
  if (e == nullptr) throw std::logic_error("scene element missing: " + std::string(path.text()));
  return *e;
}

Element& GameScene::livello(std::int32_t n) {
  static constexpr ElementPath kBands[] = {"pozione.livello1", "pozione.livello2", "pozione.livello3"};
  if (n < 1 || n > 3) return pozione.child("livello" + std::to_string(n));  // names no band: throws
  return element(kBands[n - 1]);
}

double GameScene::level() const {
  if (liquid_ == nullptr) liquid_ = &pozione.child("liquido");
  return liquid_->height();
}

const char* GameScene::stateName() const {
  Input& in = rt_.input();
  if (in.listensToClick(cmdNuovo)) return "gameover";
  if (in.listensToStageRelease()) return "pouring";
  if (!in.listensToStagePress()) return "arriving";
  return pausa ? "between" : "ready";
}

}  // namespace qwel
