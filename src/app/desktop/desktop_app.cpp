#include "app/desktop/desktop_app.hpp"
#include "app/desktop/local_setup.hpp"
#include "platform/local/local_service_set.hpp"

#include <SDL.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <utility>

#include "app/host/event_log.hpp"
#include "app/host/game_host.hpp"
#include "app/host/logging_seams.hpp"
#include "app/host/replay.hpp"
#include "app/sim/timeline.hpp"
#include "app/messages.hpp"
#include "app/shipped_assets.hpp"
#include "app/sim/state_dump.hpp"
#include "feedback/feedback_layer.hpp"
#include "game/game_scene.hpp"
#include "game/scene_contract.hpp"
#include "platform/filestore/memory_store.hpp"
#include "platform/gl/renderer.hpp"
#include "runtime/stage_fit.hpp"
#include "platform/openal/al_sound.hpp"
#include "platform/openal/silent_sound.hpp"
#include "platform/sdl/devices.hpp"
#include "platform/sdl/finger.hpp"
#include "platform/sdl/swap_pacer.hpp"
#include "platform/sdl/window.hpp"
#include "app/host/event_log.hpp"
#include "platform/sim/sound_lengths.hpp"
#include "runtime/scene_loader.hpp"
#include "runtime/seeded_random.hpp"
#include "seams/null_devices.hpp"
#include "seams/null_services.hpp"
#include "services/game_config.hpp"

namespace qwel::desktop {

namespace {

constexpr const char* kRecordStore = "qwel.kvd";

LocalAchievements localAchievements() { return LocalAchievements{gameConfig().playGamesAchievements}; }

// A run cannot start or go on; status is the exit status.
struct Failure {
  int status;
  std::string message;
};

double clockMicros(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}


// Stores kept in memory: a scripted run without --data-dir leaves the
// player's record alone.
class MemoryStoreOpener final : public StoreOpener {
 public:
  KeyValueStore& open(std::string_view name) override {
    auto it = stores_.find(name);
    if (it == stores_.end()) it = stores_.emplace(std::string(name), std::make_unique<MemoryStore>()).first;
    return *it->second;
  }

 private:
  std::map<std::string, std::unique_ptr<MemoryStore>, std::less<>> stores_;
};

class App {
 public:
  App(const Options& o, std::ostream& out, std::ostream& err, Observer* observer)
      : options_(o), out_(out), err_(err), observer_(observer) {}
  int run();

 private:
  void setUp();
  void loop();
  void frame(Micros t);
  void handle(const SDL_Event& e);
  Micros gameNow() const { return static_cast<Micros>(SDL_GetTicks64() - startTicks_) * kMicrosPerMilli; }
  Micros eventTime(Uint32 stamp) const {
    const auto sinceStart = static_cast<Sint32>(stamp - static_cast<Uint32>(startTicks_));
    return std::max<Micros>(rt_.now(), static_cast<Micros>(sinceStart) * kMicrosPerMilli);
  }
  // Every input, scripted or live, first advances the game to its stamp: a
  // screenshot asked for before that instant is drawn at its own instant
  // first, however late the loop came to the input.
  void advance(Micros t) {
    shootBefore(t);
    host_->frame(t);
  }
  void shootBefore(Micros t);
  bool scriptRunning() const { return next_ < timeline_.size(); }
  void feedScript(Micros upTo);
  void dispatchScripted(const sim::TimedStep& step);
  void livePress(Micros at, Point drawable, sdl::Finger::Source source, std::int64_t touch = 0);
  void liveRelease(Micros at, Point drawable, sdl::Finger::Source source, std::int64_t touch = 0);
  void liveActive(Micros at, bool active);
  void liveTilt(Micros at, const AccelerometerReading& r);
  // How the stage sits in the window now (it may have been resized).
  StageFit fit() const;
  Point toStage(Point drawable) const { return fit().toStage(drawable); }
  void pointerSeen(Uint32 stamp) {
    if (observer_ != nullptr) observer_->pointer(stamp, SDL_GetPerformanceCounter());
  }
  void takeScreenshots(Micros t, int w, int h);
  void present();
  void writeReplay();

  const Options& options_;
  std::ostream& out_;
  std::ostream& err_;
  Observer* observer_;

  std::optional<Script> script_;
  std::string scriptName_;
  std::unique_ptr<sdl::Video> video_;
  std::unique_ptr<sdl::Window> window_;
  Runtime rt_;
  std::unique_ptr<EventLog> log_;
  std::unique_ptr<LogConsole> console_;
  std::unique_ptr<sdl::SdlDisplay> display_;
  std::unique_ptr<sdl::SdlAccelerometer> accelerometer_;  // readings from SDL's events
  NullAccelerometer noAccelerometer_;                     // the host hears them as tilt events
  std::unique_ptr<sdl::FolderPictureLoader> pictures_;
  std::unique_ptr<StoreOpener> stores_;
  std::unique_ptr<SoundSystem> sound_;
  al::AlSoundSystem* alSound_ = nullptr;  // sound_, when it is heard
  std::unique_ptr<LoggingSound> servicesSound_;
  std::unique_ptr<SeededRandom> random_;
  // The platform services: the local stand-ins (a live run, or --local-services),
  // else services that answer only as the script says, as qwel-sim's do.
  SdlClipboard clipboard_;
  LocalServiceSet local_;
  NullAdClient nullAds_;
  NullGameCenter nullGameCenter_{true};
  NullPlayGames nullPlayGames_;
  NullShareSheet nullShare_{true};
  LoadedScene scene_;
  std::unique_ptr<gl::BakedFont> font_;
  std::unique_ptr<gl::Renderer> renderer_;
  std::unique_ptr<GameHost> host_;
  // Effects over the game that change none of its rules, watching the host;
  // its sound setting lives in its own store, never the record's.
  std::unique_ptr<feedback::FeedbackLayer> feedback_;
  bool feedbackFinger_ = false;  // the finger that is down went to the layer's toggle

  std::uint64_t seed_ = 1;
  std::string platformName_ = "android";
  std::vector<sim::TimedStep> timeline_;
  std::size_t next_ = 0;
  std::optional<Replay> replay_;
  std::vector<Screenshot> shots_;  // by time
  std::size_t nextShot_ = 0;
  Uint64 startTicks_ = 0;
  // The frame drawn and flushed but not yet shown, and what it cost so far.
  sdl::SwapPacer pacer_;
  double processCpuAtDraw_ = 0;
  FrameReport pendingReport_;
  // While minimised the game still advances (timers, the music's queue), ten times a second.
  static constexpr Micros kHiddenPeriod = 100 * kMicrosPerMilli;
  sdl::Finger finger_;
  bool active_ = true;
  bool quit_ = false;
};

void App::setUp() {
  if (options_.script) {
    scriptName_ = *options_.script;
    try {
      script_ = parseScript(readScriptText(*options_.script), scriptName_);
    } catch (const ScriptError& e) {
      throw Failure{2, e.what()};
    }
  }
  const ScriptSettings settings = script_ ? script_->settings : ScriptSettings{};
  platformName_ = options_.platform.value_or(settings.platform.value_or("android"));
  seed_ = options_.seed ? *options_.seed : settings.seed ? *settings.seed : std::random_device{}();

  try {
    video_ = std::make_unique<sdl::Video>();
  } catch (const sdl::NoDisplay& e) {
    throw Failure{1, std::string("there is no display to open the game's window on: ") + e.what()};
  }

  // The scene next; its atlas texture, baked ready for the GPU, is read
  // once the window tells which size class the screen needs.
  const std::string assets = options_.assets;
  // No decoder reads a file the build did not make as it is.
  if (const auto damaged = damagedAsset(assets)) throw Failure{1, "the game's files are damaged: " + damaged->string()};
  try {
    scene_ = loadSceneFile(assets + "/scene.json");
    checkSceneContract(*scene_.root, gameSceneContract(), assets + "/scene.json");
  } catch (const SceneError& e) {
    throw Failure{1, e.what()};
  }

  sdl::WindowOptions w;
  w.size = options_.size ? options_.size : settings.screen;
  w.fullscreen = options_.fullscreen;
  try {
    window_ = std::make_unique<sdl::Window>(*video_, w);
  } catch (const std::runtime_error& e) {
    throw Failure{1, e.what()};
  }

  // The store: the player's, or --data-dir's; a scripted run without
  // --data-dir keeps it in memory.
  auto warn = [this](const std::string& message) { err_ << "qwel: " << escapeControl(message) << '\n'; };
  std::string noDataFolder;
  if (options_.dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(*options_.dataDir, ec);
    if (ec) throw Failure{1, "cannot use the data folder " + *options_.dataDir + ": " + ec.message()};
    stores_ = std::make_unique<sdl::FolderStoreOpener>(*options_.dataDir, warn);
  } else if (script_) {
    stores_ = std::make_unique<MemoryStoreOpener>();
  } else if (auto folder = sdl::userDataFolder(&noDataFolder)) {
    stores_ = std::make_unique<sdl::FolderStoreOpener>(*folder, warn);
  } else {
    warn("there is no user data folder (" + noDataFolder + "); the record is kept for this run only");
    stores_ = std::make_unique<MemoryStoreOpener>();
  }
  KeyValueStore& records = stores_->open(kRecordStore);
  // The store warned on standard error; the window says it too, for as long as it is open.
  if (auto* folderStores = dynamic_cast<sdl::FolderStoreOpener*>(stores_.get()); folderStores && folderStores->inMemoryOnly())
    SDL_SetWindowTitle(window_->handle(), "QWEL (this window's record is not saved)");
  if (settings.record) records.write("record", *settings.record);
  const std::optional<double> initialRecord = records.read("record");

  const ScreenSize screen = window_->drawableSize();
  if (script_) {
    sim::SessionConfig c;
    c.assets = options_.assets;
    c.platform = platformName_;
    c.screen = {screen.width, screen.height};
    c.seed = seed_;
    c.record = initialRecord;
    // The script's timing comes from a headless run; with the local stand-ins
    // it has them too (their screens take presses as they will in the window),
    // kept in memory and saving nothing.
    LocalServiceSet preRun;
    NoClipboard noClipboard;
    if (options_.localServices) {
      c.services = [&](Runtime& rt, Element& root, SoundSystem& sound) {
        preRun = makeLocalServices(rt, root, sound, platformName_ == "ios", localAchievements(), std::nullopt, {}, noClipboard,
                                   [](const std::string&) {}, today);
        return sim::ServiceClients{preRun.ads.get(), preRun.gameCenter.get(), preRun.playGames.get(), preRun.share.get()};
      };
    }
    try {
      timeline_ = sim::timelineOf(*script_, c, scriptName_, !options_.localServices);
    } catch (const sim::SimFailure& e) {
      throw Failure{e.status, e.what()};
    } catch (const RandomExhausted& e) {
      throw Failure{3, e.what()};
    }
  }
  if (options_.saveReplay) replay_.emplace(Replay::Settings{seed_, platformName_, {screen.width, screen.height}, initialRecord});
  shots_ = options_.screenshots;
  std::stable_sort(shots_.begin(), shots_.end(), [](const Screenshot& a, const Screenshot& b) { return a.ms < b.ms; });

  try {
    font_ = std::make_unique<gl::BakedFont>(gl::loadBakedFont(assets + "/font.json"));
  } catch (const std::exception& e) {
    warn(std::string(e.what()) + "; text fields are not drawn");
  }
  try {
    const ScreenSize drawable = window_->drawableSize();
    const AtlasTextureClass& size = gl::atlasClassFor(
        scene_, options_.atlasScale.value_or(StageFit::forScreen(drawable.width, drawable.height).scale));
    renderer_ = std::make_unique<gl::Renderer>(
        gl::readAtlasTexture(assets + "/" + size.file, scene_.pixelScale / size.scale), font_.get());
  } catch (const std::exception& e) {
    throw Failure{1, e.what()};
  }

  // The sound: heard through OpenAL, else silent on the game clock.
  const std::filesystem::path sounds = std::filesystem::path(assets) / "sounds";
  if (!options_.mute) {
    std::string why;
    if (auto al = al::AlSoundSystem::open(rt_.clock(), sounds, why)) {
      alSound_ = al.get();
      sound_ = std::move(al);
    } else {
      warn(why + "; the game runs silently");
    }
  }
  if (!sound_) {
    try {
      sound_ = std::make_unique<al::SilentSound>(rt_.clock(), sim::soundLengthsIn(sounds));
    } catch (const std::exception& e) {
      throw Failure{1, e.what()};
    }
  }

  log_ = std::make_unique<EventLog>(rt_.clock(), out_, false, true);
  console_ = std::make_unique<LogConsole>(*log_);
  display_ = std::make_unique<sdl::SdlDisplay>(*window_);
  accelerometer_ = std::make_unique<sdl::SdlAccelerometer>();
  pictures_ = std::make_unique<sdl::FolderPictureLoader>(assets);
  random_ = std::make_unique<SeededRandom>(seed_);
  AdClient* ads = &nullAds_;
  GameCenterClient* gameCenter = &nullGameCenter_;
  PlayGamesClient* playGames = &nullPlayGames_;
  ShareSheet* share = &nullShare_;
  if (!script_ || options_.localServices) {
    std::optional<std::filesystem::path> folder;
    if (options_.dataDir)
      folder = *options_.dataDir;
    else if (!script_)
      folder = sdl::userDataFolder(&noDataFolder);
    const std::filesystem::path pictures =
        options_.dataDir ? std::filesystem::path(*options_.dataDir) : picturesFolder(folder.value_or(std::filesystem::temp_directory_path()));
    try {
      // With --trace the stand-ins' own sound requests are traced too, as qwel-sim's are.
      if (options_.trace) servicesSound_ = std::make_unique<LoggingSound>(*sound_, *log_);
      local_ = makeLocalServices(rt_, *scene_.root, servicesSound_ ? *servicesSound_ : *sound_, platformName_ == "ios", localAchievements(), folder, pictures, clipboard_, warn,
                                 today);
    } catch (const std::exception& e) {
      throw Failure{1, std::string("the scene lacks the local services' screens: ") + e.what()};
    }
    ads = local_.ads.get();
    gameCenter = local_.gameCenter.get();
    playGames = local_.playGames.get();
    share = local_.share.get();
  } else {
    nullAds_ = NullAdClient(platformName_ == "ios");
  }
  const HostSeams seams{*sound_,   *stores_, *pictures_, noAccelerometer_, *display_, *console_,
                        *random_,  *ads,     *gameCenter, *playGames,       *share};
  HostOptions hostOptions;
  hostOptions.trace = options_.trace ? log_.get() : nullptr;
  hostOptions.scriptedPictures = script_ && !options_.localServices;
  try {
    host_ = std::make_unique<GameHost>(rt_, *scene_.root, seams, hostOptions);
    feedback_ = std::make_unique<feedback::FeedbackLayer>(*scene_.root, *sound_, stores_->open("settings.kvd"),
                                                         [this](bool on) {
                                                           if (alSound_ != nullptr) alSound_->setMuted(!on);
                                                         });
    // The layer looks after every event the host dispatches (at the event's
    // own instant, so a scripted run draws the same frames every time) and
    // after every frame; a held button shows pushed in.
    host_->onStep = [this] {
      const Input& input = rt_.input();
      feedback_->pressed(input.fingerDown() ? input.pressTarget() : nullptr);
      feedback_->observe(host_->game(), rt_.now());
    };
  } catch (const std::exception& e) {
    throw Failure{1, e.what()};
  }
  if (replay_) host_->onRecord = [this](const InputEvent& e) { replay_->add(e); };
}

StageFit App::fit() const {
  const ScreenSize s = window_->drawableSize();
  return StageFit::forScreen(s.width, s.height, display_->alignment());
}

void App::feedScript(Micros upTo) {
  while (next_ < timeline_.size() && timeline_[next_].at <= upTo) dispatchScripted(timeline_[next_++]);
}

void App::dispatchScripted(const sim::TimedStep& step) {
  advance(step.at);
  if (step.input)
    host_->dispatch(*step.input);
  else
    log_->state(sim::stateJson(host_->game(), rt_));
}

void App::livePress(Micros at, Point drawable, sdl::Finger::Source source, std::int64_t touch) {
  if (scriptRunning() || !finger_.down(source, touch)) return;
  advance(at);
  // The sound toggle's press (and its release) is the feedback layer's: the
  // game never hears it and the replay never holds it.
  feedbackFinger_ = feedback_->takesPress(toStage(drawable));
  if (feedbackFinger_) return;
  InputEvent e{at, InputEvent::Kind::Press};
  e.point = toStage(drawable);
  host_->dispatch(e);
}

void App::liveRelease(Micros at, Point drawable, sdl::Finger::Source source, std::int64_t touch) {
  if (!finger_.up(source, touch)) return;
  advance(at);
  if (std::exchange(feedbackFinger_, false)) {
    feedback_->released();
    return;
  }
  InputEvent e{at, InputEvent::Kind::Release};
  e.point = toStage(drawable);
  host_->dispatch(e);
}

void App::liveActive(Micros at, bool active) {
  if (scriptRunning() || active == active_) return;
  active_ = active;
  advance(at);
  // The window loses the finger with the focus: lift it where no button lies.
  if (!active && finger_.cancel()) host_->dispatch({at, InputEvent::Kind::Release});
  host_->dispatch({at, active ? InputEvent::Kind::Activate : InputEvent::Kind::Deactivate});
}

void App::liveTilt(Micros at, const AccelerometerReading& r) {
  if (scriptRunning()) return;
  advance(at);
  InputEvent e{at, InputEvent::Kind::Tilt};
  e.number = r.x;
  host_->dispatch(e);
}

void App::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED: liveActive(eventTime(e.window.timestamp), false); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED: liveActive(eventTime(e.window.timestamp), true); break;
        default: break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      pointerSeen(e.button.timestamp);
      const Micros at = eventTime(e.button.timestamp);
      const Point p = window_->toDrawable(e.button.x, e.button.y);
      if (e.type == SDL_MOUSEBUTTONDOWN)
        livePress(at, p, sdl::Finger::Source::Mouse);
      else
        liveRelease(at, p, sdl::Finger::Source::Mouse);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP: {
      const Micros at = eventTime(e.tfinger.timestamp);
      const Point p = window_->touchToDrawable(e.tfinger.x, e.tfinger.y);
      if (e.type == SDL_FINGERDOWN)
        livePress(at, p, sdl::Finger::Source::Touch, e.tfinger.fingerId);
      else
        liveRelease(at, p, sdl::Finger::Source::Touch, e.tfinger.fingerId);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keycode key = e.key.keysym.sym;
      const bool down = e.type == SDL_KEYDOWN;
      if (down && key == SDLK_ESCAPE && local_.screens && e.key.repeat == 0) {
        // Escape closes the local service's screen on top; the game never sees it.
        advance(eventTime(e.key.timestamp));
        local_.screens->closeTop();
        break;
      }
      if (down && key == SDLK_m && e.key.repeat == 0) {
        feedback_->toggleSound();  // M: sound on or off, as the top bar's toggle
        break;
      }
      if (down && (key == SDLK_F11 || (key == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT) != 0))) {
        if (e.key.repeat == 0) window_->toggleFullscreen();
        break;
      }
      if (key == SDLK_SPACE && e.key.repeat == 0) {
        // Space is a finger on the free point, where no button lies.
        const Point p = fit().toScreen(GameHost::kFreePoint);
        const Micros at = eventTime(e.key.timestamp);
        if (down)
          livePress(at, p, sdl::Finger::Source::Space);
        else
          liveRelease(at, p, sdl::Finger::Source::Space);
        break;
      }
      const Micros at = eventTime(e.key.timestamp);
      if (auto r = accelerometer_->readingFor(e, at)) liveTilt(at, *r);
      break;
    }
    case SDL_SENSORUPDATE: {
      const Micros at = eventTime(e.sensor.timestamp);
      if (auto r = accelerometer_->readingFor(e, at)) liveTilt(at, *r);
      break;
    }
    default: break;
  }
}

void App::frame(Micros t) {
  t = std::max(t, rt_.now());
  bool shot = false;
  if (nextShot_ < shots_.size() && millisToMicros(shots_[nextShot_].ms) <= t) {
    t = std::max(rt_.now(), millisToMicros(shots_[nextShot_].ms));
    shot = true;
  }
  if (options_.quitAfterMs && millisToMicros(*options_.quitAfterMs) <= t) {
    t = std::max(rt_.now(), millisToMicros(*options_.quitAfterMs));
    quit_ = true;
  }

  if (observer_ != nullptr) observer_->gameCode(true);
  const double updateStart = clockMicros(CLOCK_THREAD_CPUTIME_ID);
  feedScript(t);
  while (auto reading = accelerometer_->dueBy(t)) liveTilt(reading->first, reading->second);
  advance(t);
  pictures_->poll();
  if (alSound_ != nullptr) alSound_->update();

  // A minimised window shows nothing: the game goes on, the drawing waits.
  if (window_->hidden() && !shot) return;
  const double renderStart = clockMicros(CLOCK_THREAD_CPUTIME_ID);
  const double processStart = clockMicros(CLOCK_PROCESS_CPUTIME_ID);
  const ScreenSize size = window_->drawableSize();
  renderer_->layout(*scene_.root, fit(), feedback_.get());
  if (observer_ != nullptr) observer_->gameCode(false);
  const gl::FrameStats stats = renderer_->submit(size.width, size.height);
  gl::Renderer::flush();  // the GPU starts now; the swap comes once it is likely done
  const double renderEnd = clockMicros(CLOCK_THREAD_CPUTIME_ID);
  if (shot) takeScreenshots(t, size.width, size.height);
  pacer_.drawn(clockMicros(CLOCK_MONOTONIC));
  processCpuAtDraw_ = processStart;
  pendingReport_ = FrameReport{t, renderStart - updateStart, renderEnd - renderStart, 0, 0, stats.drawCalls, stats.quads};
}

void App::present() {
  if (!pacer_.pending()) return;
  const double start = clockMicros(CLOCK_MONOTONIC);
  window_->swap();
  const double blocked = clockMicros(CLOCK_MONOTONIC) - start;
  pacer_.swapped(blocked);
  FrameReport report = pendingReport_;
  report.renderProcessCpuUs = clockMicros(CLOCK_PROCESS_CPUTIME_ID) - processCpuAtDraw_;
  report.swapBlockedUs = blocked;
  if (observer_ != nullptr) observer_->frame(report);
}

void App::shootBefore(Micros t) {
  while (nextShot_ < shots_.size() && millisToMicros(shots_[nextShot_].ms) < t) {
    present();  // the frame waiting for its swap keeps its buffer
    const Micros at = std::max(rt_.now(), millisToMicros(shots_[nextShot_].ms));
    host_->frame(at);
    const ScreenSize size = window_->drawableSize();
    renderer_->draw(*scene_.root, size.width, size.height, fit());
    takeScreenshots(at, size.width, size.height);
  }
}

void App::takeScreenshots(Micros t, int w, int h) {
  const png::Image image = renderer_->readPixels(w, h);
  for (; nextShot_ < shots_.size() && millisToMicros(shots_[nextShot_].ms) <= t; ++nextShot_)
    if (!png::writePng(shots_[nextShot_].file, image))
      err_ << "qwel: cannot write the screenshot " << escapeControl(shots_[nextShot_].file) << '\n';
}

void App::loop() {
  const Micros period = kMicrosPerSecond / std::max(1, window_->refreshRateHz());
  Micros nextFrame = 0;
  SDL_Event e;
  while (!quit_) {
    // A drawn frame is shown once the GPU has had the time it needs.
    if (pacer_.pending() && clockMicros(CLOCK_MONOTONIC) >= pacer_.dueAt()) present();
    const Micros now = gameNow();
    if (now < nextFrame || pacer_.pending()) {
      // Wait for input until the swap, the frame or a scripted input is due;
      // each event is stamped as it arrives.
      Micros wait = std::max<Micros>(0, nextFrame - now);
      if (scriptRunning()) wait = std::min(wait, std::max<Micros>(0, timeline_[next_].at - now));
      if (pacer_.pending())
        wait = std::min(wait, static_cast<Micros>(std::max(0.0, pacer_.dueAt() - clockMicros(CLOCK_MONOTONIC))));
      const auto waitMs = static_cast<int>((wait + kMicrosPerMilli - 1) / kMicrosPerMilli);
      if (SDL_WaitEventTimeout(&e, waitMs)) {
        handle(e);
        while (!quit_ && SDL_PollEvent(&e)) handle(e);
      }
      feedScript(gameNow());
      continue;
    }
    while (!quit_ && SDL_PollEvent(&e)) handle(e);
    if (quit_) break;
    frame(now);
    nextFrame += window_->hidden() ? kHiddenPeriod : period;
    if (nextFrame <= gameNow()) nextFrame = gameNow() + period;  // fell behind: skip, do not burst
  }
  present();
}

void App::writeReplay() {
  if (!replay_) return;
  if (auto why = replay_->save(*options_.saveReplay, rt_.now()))
    err_ << "qwel: cannot write the replay " << escapeControl(*options_.saveReplay) << ": " << *why << '\n';
}

int App::run() {
  try {
    setUp();
    startTicks_ = SDL_GetTicks64();
    host_->start();
    loop();
  } catch (const Failure& f) {
    out_.flush();
    err_ << "qwel: " << escapeControl(f.message) << '\n';
    return f.status;
  } catch (const std::exception& e) {
    out_.flush();
    err_ << "qwel: " << escapeControl(e.what()) << '\n';
    return 1;
  }
  writeReplay();
  return 0;
}

}  // namespace

int runDesktop(const Options& options, std::ostream& out, std::ostream& err, Observer* observer) {
  App app(options, out, err, observer);
  return app.run();
}

}  // namespace qwel::desktop
