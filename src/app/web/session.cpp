// Composing a session: the scene, the store, the sound, the services and
// the host, as the desktop composes its window's game.
#include <emscripten.h>

#include <random>
#include <utility>

#include "app/web/session.hpp"
#include "game/scene_contract.hpp"
#include "platform/silent/silent_sound.hpp"
#include "platform/silent/sound_lengths.hpp"
#include "runtime/scene_binary.hpp"
#include "services/game_config.hpp"

namespace qwel::web {

namespace {

constexpr const char* kRecordStore = "qwel.kvd";

// Today's date where the player is ("2026-12-23"), for a submitted score.
EM_JS(void, qwel_page_today, (char* out), {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  stringToUTF8(d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()), out, 16);
});

std::string today() {
  char buf[16] = {};
  qwel_page_today(buf);
  return buf;
}

// Gives the page Emscripten's AudioContext (made with the OpenAL device), to
// resume from the player's first touchend, click or key, and to report.
EM_JS(void, qwel_page_adopt_audio, (), {
  qwelPage.adoptAudio(typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx : null);
});

}  // namespace

void WebApp::openSound(Session& s) {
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
  al->setMuted(!s.feedback->soundOn());
  s.heard->open(std::move(al));
  qwel_page_adopt_audio();
  for (const std::string& asset : std::exchange(s.soundsArrived, {})) s.late->arrived(asset);
  for (const Session::MadeSound& made : std::exchange(s.soundsMade, {})) {
    s.alSound->give(made.asset, made.rate, made.samples);
    s.late->arrived(made.asset);
  }
}

std::unique_ptr<Session> WebApp::makeSession(const std::optional<Script>& script) {
  auto s = std::make_unique<Session>();
  const std::string assets = kAssets;
  const auto warner = [this](const std::string& m) { warn(m); };
  s->scripted = script.has_value();
  const ScriptSettings settings = script ? script->settings : ScriptSettings{};
  const PlatformKind platform = settings.platform.value_or(PlatformKind::Android);
  // A script runs with its own seed (qwel-sim's default of 1 without one), so
  // that it comes out as qwel-sim's; a live session on the board's ticket, with the ticket's.
  std::optional<std::uint32_t> ticketSeed;
  if (!script && board_) ticketSeed = board_->sessionSeed();
  const std::uint64_t seed = script ? settings.seed.value_or(1) : ticketSeed ? *ticketSeed : std::random_device{}();
  const ScreenSize screen = canvas_->drawableSize();

  s->scene = scene_.root ? std::move(scene_) : loadSceneBinaryFile(assets + "/scene.bin");
  scene_.root.reset();
  checkSceneContract(*s->scene.root, gameSceneContract(), assets + "/scene.bin");

  // The store: the player's in localStorage, or a scripted run's in memory.
  if (script) {
    s->ownStores = std::make_unique<PageStoreOpener>(s->scriptStorage, nullptr);
    s->stores = s->ownStores.get();
  } else {
    s->stores = pageStores_.get();
  }
  KeyValueStore& records = s->stores->open(kRecordStore);
  if (settings.record) records.write("record", *settings.record);
  const std::optional<double> initialRecord = records.read("record");

  if (script) {
    HeadlessConfig c;
    c.assets = assets;
    c.compactScene = true;
    c.platform = platform;
    c.screen = {screen.width, screen.height};
    c.seed = seed;
    c.record = initialRecord;
    s->timeline = timelineOf(*script, c, "the script");
  }
  s->replay.emplace(Replay::Settings{seed, platform, {screen.width, screen.height}, initialRecord});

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

  s->log = std::make_unique<EventLog>(s->rt.clock(), out_, false, true);
  s->console = std::make_unique<LogConsole>(*s->log);
  s->random = std::make_unique<SeededRandom>(seed);
  AdClient* ads = &s->nullAds;
  GameCenterClient* gameCenter = &s->nullGameCenter;
  PlayGamesClient* playGames = &s->nullPlayGames;
  ShareSheet* share = &s->nullShare;
  if (!script) {
    // The local stand-ins, labelled as local, their book kept for this page's life only.
    if (options_.trace) s->servicesSound = std::make_unique<LoggingSound>(*s->watched, *s->log);
    s->local = makeLocalServices(s->rt, *s->scene.root, s->servicesSound ? static_cast<SoundSystem&>(*s->servicesSound) : *s->watched,
                                 platform == PlatformKind::Ios, LocalAchievements{gameConfig().playGamesAchievements},
                                 std::nullopt, {}, s->clipboard, warner, today);
    ads = s->local.ads.get();
    gameCenter = s->local.gameCenter.get();
    playGames = s->local.playGames.get();
    share = &s->share;
    if (board_) s->board = board_->compose(s->local, LocalAchievements{gameConfig().playGamesAchievements}, playGames, gameCenter);
  } else {
    s->nullAds = NullAdClient(platform == PlatformKind::Ios);
  }
  const HostSeams seams{*s->watched, *s->stores, s->pictures, s->noAccelerometer, *canvas_, *s->console,
                        *s->random,  *ads,       *gameCenter, *playGames,        *share};
  HostOptions hostOptions;
  hostOptions.trace = options_.trace ? s->log.get() : nullptr;
  hostOptions.scriptedPictures = s->scripted;
  s->host = std::make_unique<GameHost>(s->rt, *s->scene.root, seams, hostOptions);
  Session* raw = s.get();
  s->feedback = std::make_unique<feedback::FeedbackLayer>(*s->scene.root, *s->watched, s->stores->open("settings.kvd"),
                                                         [raw](bool on) {
                                                           if (raw->alSound != nullptr) raw->alSound->setMuted(!on);
                                                         });
  // The layer looks after every event the host dispatches and every frame.
  PageBoard* board = script ? nullptr : board_.get();
  s->host->observe(*s->feedback);
  s->host->observe(s->gameOvers);
  s->host->onStep = [raw, board] {
    const Input& in = raw->rt.input();
    raw->feedback->pressed(in.fingerDown() ? in.pressTarget() : nullptr);
    raw->feedback->advanced(raw->rt.now());
    // Each game over, once the new-game button listens, sends the session so far.
    if (std::exchange(raw->gameOvers.heard, false) && board && board->ranked())
      board->submit(raw->replay->text(raw->rt.now()));
  };
  s->host->onRecord = [raw](const InputEvent& e) { raw->replay->add(e); };
  return s;
}

}  // namespace qwel::web
