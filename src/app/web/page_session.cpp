// A session on the page: the scene, the store and the sound the page gives,
// with the session composed over them as over the desktop's window.
#include <random>
#include <utility>

#include "app/web/page_session.hpp"
#include "game/scene_contract.hpp"
#include "platform/silent/silent_sound.hpp"
#include "platform/silent/sound_lengths.hpp"
#include "platform/web/page.hpp"
#include "runtime/scene_binary.hpp"

namespace qwel::web {

void WebApp::openSound(PageSession& s) {
  s.soundToOpen = false;
  std::string why;
  auto al = al::AlSoundSystem::open(s.rt.clock(), std::filesystem::path(kAssets) / "sounds", why);
  if (!al) {
    // The playings go on unheard on the game clock, as a silent output's.
    warn(why + "; the game runs silently");
    s.soundsArrived.clear();
    s.soundsMade.clear();
    return;
  }
  s.alSound = al.get();
  al->setMuted(!s.game->feedback()->soundOn());
  s.heard->open(std::move(al));
  page::adoptAudio();
  for (const std::string& asset : std::exchange(s.soundsArrived, {})) s.late->arrived(asset);
  for (const PageSession::MadeSound& made : std::exchange(s.soundsMade, {})) {
    s.alSound->give(made.asset, made.rate, made.samples);
    s.late->arrived(made.asset);
  }
}

std::unique_ptr<PageSession> WebApp::makeSession(const std::optional<Script>& script) {
  auto s = std::make_unique<PageSession>();
  const std::string assets = kAssets;
  s->scripted = script.has_value();
  const ScriptSettings settings = script ? script->settings : ScriptSettings{};
  // A script runs with its own seed (qwel-sim's default of 1 without one), so
  // that it comes out as qwel-sim's; a live session on the board's ticket, with the ticket's.
  std::optional<std::uint32_t> ticketSeed;
  if (!script && board_) ticketSeed = board_->sessionSeed();

  s->scene = scene_.root ? std::move(scene_) : loadSceneBinaryFile(assets + "/scene.bin");
  scene_.root.reset();
  checkSceneContract(*s->scene.root, gameSceneContract(), assets + "/scene.bin");
  // The store: the player's in localStorage, or a scripted run's in memory.
  s->stores = script ? static_cast<StoreOpener*>(&s->scriptStores) : pageStores_.get();

  // The sound: heard through OpenAL in a live session, opened after the
  // first frame (openSound()); until then and until each file arrives, a
  // playing runs unheard on the game clock. A script's plays unheard
  // throughout, so its positions (and _pausa) are qwel-sim's.
  const std::filesystem::path sounds = std::filesystem::path(assets) / "sounds";
  if (!script) {
    s->heard = std::make_unique<OpenedLaterSound>();
    s->late = std::make_unique<LateSounds>(s->rt.clock(), *s->heard, soundLengthsIn(sounds));
    s->soundToOpen = true;
  } else {
    s->sound = std::make_unique<SilentSound>(s->rt.clock(), soundLengthsIn(sounds));
  }
  s->watched = std::make_unique<WatchedSound>(s->late ? static_cast<SoundSystem&>(*s->late) : *s->sound);

  SessionPlan plan;
  plan.platform = settings.platform.value_or(PlatformKind::Android);
  plan.screen = canvas_->drawableSize();
  plan.seed = script ? settings.seed.value_or(1) : ticketSeed ? *ticketSeed : std::random_device{}();
  plan.record = settings.record;
  plan.trace = options_.trace;
  plan.flushEachLine = true;
  plan.scriptedPictures = s->scripted;
  plan.feedback = true;
  PageSession* raw = s.get();
  plan.applySound = [raw](bool on) {
    if (raw->alSound != nullptr) raw->alSound->setMuted(!on);
  };
  plan.keepReplay = true;
  if (script) {
    plan.script = &*script;
    plan.scriptName = "the script";
    plan.assets = assets;
    plan.compactScene = true;
  } else {
    // The local stand-ins, labelled as local, their book kept for this page's
    // life only; the page's own share sheet; the board over them when ranked.
    LocalServices local;
    local.clipboard = &s->clipboard;
    local.today = page::today;
    local.share = &s->share;
    local.board = board_ ? &board_->client() : nullptr;
    plan.services = std::move(local);
  }
  s->game = std::make_unique<Session>(FrontEnd{s->rt, *s->scene.root, *s->watched, *s->stores, s->pictures, *canvas_,
                                               out_, [this](const std::string& m) { warn(m); }},
                                      std::move(plan));
  return s;
}

}  // namespace qwel::web
