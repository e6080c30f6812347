#include <algorithm>
#include <filesystem>
#include <random>
#include <utility>

#include "app/desktop/app.hpp"
#include "runtime/messages.hpp"
#include "app/shipped_assets.hpp"
#include "game/scene_contract.hpp"
#include "platform/openal/device_later.hpp"
#include "platform/silent/silent_sound.hpp"
#include "platform/silent/sound_lengths.hpp"
#include "runtime/stage_fit.hpp"
#include "services/game_config.hpp"

// Start-up: the script, the window, the store, the scripted timeline, the
// renderer, the sound and the services, composed into the game host.
namespace qwel::desktop {

namespace {
constexpr const char* kRecordStore = "qwel.kvd";
LocalAchievements localAchievements() { return LocalAchievements{gameConfig().playGamesAchievements}; }
}  // namespace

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
  platform_ = options_.platform.value_or(settings.platform.value_or(PlatformKind::Android));
  seed_ = options_.seed ? *options_.seed : settings.seed ? *settings.seed : std::random_device{}();
  openBoard(settings);

  try {
    video_ = std::make_unique<sdl::Video>();
  } catch (const sdl::NoDisplay& e) {
    throw Failure{1, std::string("there is no display to open the game's window on: ") + e.what()};
  }

  const auto warn = warner();
  // The scene next; its atlas texture, baked ready for the GPU, is read
  // once the window tells which size class the screen needs.
  const std::string assets = options_.assets;
  // No decoder reads a file the build did not make as it is: the files read
  // before the first frame are checked now, the atlas this window loads once
  // it is known, and the rest right after the first frame (checkAssets).
  checkAssets([](std::string_view path) { return readBeforeFirstFrame(path); });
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

  const std::optional<double> initialRecord = chooseStore(settings);

  const ScreenSize screen = window_->drawableSize();
  if (script_) {
    HeadlessConfig c;
    c.assets = options_.assets;
    c.platform = platform_;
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
        preRun = makeLocalServices(rt, root, sound, platform_ == PlatformKind::Ios, localAchievements(), std::nullopt, {}, noClipboard,
                                   [](const std::string&) {}, today);
        return ServiceClients{preRun.ads.get(), preRun.gameCenter.get(), preRun.playGames.get(), preRun.share.get()};
      };
    }
    try {
      timeline_ = timelineOf(*script_, c, scriptName_, !options_.localServices);
    } catch (const RandomExhausted& e) {
      throw Failure{3, e.what()};
    }
  }
  if (options_.saveReplay || (board_ && board_->ranked())) replay_.emplace(Replay::Settings{seed_, platform_, {screen.width, screen.height}, initialRecord});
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
    atlasFile_ = size.file;
    checkAssets([this](std::string_view path) { return path == atlasFile_; });
    renderer_ = std::make_unique<gl::Renderer>(
        gl::readAtlasTexture(assets + "/" + size.file, scene_.pixelScale / size.scale), font_.get());
  } catch (const Failure&) {
    throw;
  } catch (const std::exception& e) {
    throw Failure{1, e.what()};
  }

  openSound(assets);
  composeHost(assets);
}

bool App::readBeforeFirstFrame(std::string_view path) {
  return !path.ends_with(".tex") && !path.ends_with(".png") && !path.ends_with(".ogg");
}

void App::checkAssets(const std::function<bool(std::string_view path)>& which) const {
  if (const auto damaged = damagedAsset(options_.assets, shippedAssets(), which))
    throw Failure{1, "the game's files are damaged: " + damaged->string()};
}

void App::openBoard(const ScriptSettings& settings) {
  const std::string url = options_.board.value_or(gameConfig().board);
  // A scripted run's services answer as its script says, unless it has the stand-ins.
  if (url.empty() || (script_ && !options_.localServices)) return;
  const auto warn = warner();
  if (options_.seed || settings.seed) {
    warn("this session is not ranked on the board " + url + ": its seed was chosen, not given by the board");
    return;
  }
  std::optional<std::filesystem::path> folder;
  std::string noDataFolder;
  if (options_.dataDir)
    folder = *options_.dataDir;
  else if (!script_)
    folder = sdl::userDataFolder(&noDataFolder);
  if (!folder) {
    warn("this session is not ranked on the board " + url + ": there is no data folder to keep its player in");
    return;
  }
  // libcurl is loaded only now, for a session against the board; without it
  // the session is unranked as when the board cannot be reached.
  http_ = board::openBoardHttp(url, board::kCurlLibrary, warn);
  if (!http_) {
    boardUnavailable_ = true;
    return;
  }
  boardFolder_ = std::make_unique<board::BoardFolder>(*folder, url, warn);
  board_ = std::make_unique<board::BoardClient>(*http_, *boardFolder_, url,
                                                platform_ == PlatformKind::Ios ? "ios" : "android", warn);
  // The spare ticket kept from the last run, else a short wait for one.
  if (const auto ticket = board_->openSession(1500)) seed_ = ticket->seed;
}

std::optional<double> App::chooseStore(const ScriptSettings& settings) {
  const auto warn = warner();
  // The store: the player's, or --data-dir's; a scripted run without
  // --data-dir keeps it in memory.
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
  // What the game saves before its first frame is up (the first start's
  // empty record) is written once the frame is up.
  if (auto* folderStores = dynamic_cast<sdl::FolderStoreOpener*>(stores_.get())) folderStores->holdFlushes();
  KeyValueStore& records = stores_->open(kRecordStore);
  // The store warned on standard error; the window says it too, for as long as it is open.
  if (auto* folderStores = dynamic_cast<sdl::FolderStoreOpener*>(stores_.get()); folderStores && folderStores->inMemoryOnly())
    SDL_SetWindowTitle(window_->handle(), "QWEL (this window's record is not saved)");
  if (settings.record) records.write("record", *settings.record);
  return records.read("record");
}

void App::openSound(const std::string& assets) {
  const std::filesystem::path sounds = std::filesystem::path(assets) / "sounds";
  std::map<std::string, double, std::less<>> lengths;
  try {
    lengths = soundLengthsIn(sounds);
  } catch (const std::exception& e) {
    throw Failure{1, e.what()};
  }
  if (options_.mute) {
    sound_ = std::make_unique<SilentSound>(rt_.clock(), std::move(lengths));
    return;
  }
  // Heard through OpenAL once the first frame is up (openDevice), silent on
  // the game clock until then, and after it when there is no device.
  auto later = std::make_unique<al::DeviceLater>(rt_.clock(), std::move(lengths),
                                                 [this, sounds](std::string& why) -> std::unique_ptr<SoundSystem> {
                                                   auto al = al::AlSoundSystem::open(rt_.clock(), sounds, why);
                                                   alSound_ = al.get();
                                                   if (alSound_ != nullptr) alSound_->setMuted(!soundOn_);
                                                   return al;
                                                 });
  deviceLater_ = later.get();
  sound_ = std::move(later);
}

void App::openDevice() {
  std::string why;
  if (deviceLater_ != nullptr && !deviceLater_->open(why)) warner()(why + "; the game runs silently");
}

void App::composeHost(const std::string& assets) {
  const auto warn = warner();
  std::string noDataFolder;
  log_ = std::make_unique<EventLog>(rt_.clock(), out_, false, true);
  console_ = std::make_unique<LogConsole>(*log_);
  display_ = std::make_unique<sdl::SdlDisplay>(*window_);
  pump_ = std::make_unique<sdl::SdlPump>(*window_, *display_, rt_.clock(), GameHost::kFreePoint);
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
      local_ = makeLocalServices(rt_, *scene_.root, servicesSound_ ? *servicesSound_ : *sound_, platform_ == PlatformKind::Ios, localAchievements(), folder, pictures, clipboard_, warn,
                                 today);
    } catch (const std::exception& e) {
      throw Failure{1, std::string("the scene lacks the local services' screens: ") + e.what()};
    }
    ads = local_.ads.get();
    gameCenter = local_.gameCenter.get();
    playGames = local_.playGames.get();
    share = local_.share.get();
    if (board_ && board_->ranked()) {
      boardCards_ = std::make_unique<board::BoardCards>(*board_, *local_.book, *local_.screens, localAchievements());
      boardPlayGames_ = std::make_unique<board::BoardPlayGames>(*board_, *local_.playGames, *boardCards_);
      boardGameCenter_ = std::make_unique<board::BoardGameCenter>(*board_, *local_.gameCenter, *boardCards_);
      gameCenter = boardGameCenter_.get();
      playGames = boardPlayGames_.get();
    } else if (board_ || boardUnavailable_) {
      local_.screens->toast(board::kUnrankedToast);
    }
  } else {
    nullAds_ = NullAdClient(platform_ == PlatformKind::Ios);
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
                                                           soundOn_ = on;
                                                           if (alSound_ != nullptr) alSound_->setMuted(!on);
                                                         });
    // The layer looks after every event the host dispatches (at the event's
    // own instant, so a scripted run draws the same frames every time) and
    // after every frame; a held button shows pushed in.
    host_->observe(*feedback_);
    host_->observe(gameOvers_);
    host_->onStep = [this] {
      const Input& input = rt_.input();
      feedback_->pressed(input.fingerDown() ? input.pressTarget() : nullptr);
      feedback_->advanced(rt_.now());
      // Each game over, once the new-game button listens, sends the session so far.
      if (std::exchange(gameOvers_.heard, false)) postToBoard();
    };
  } catch (const std::exception& e) {
    throw Failure{1, e.what()};
  }
  if (replay_) host_->onRecord = [this](const InputEvent& e) { replay_->add(e); };
}

}  // namespace qwel::desktop
