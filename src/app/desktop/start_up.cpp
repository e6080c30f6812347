#include <algorithm>
#include <filesystem>
#include <random>
#include <utility>

#include "app/desktop/app.hpp"
#include "app/shipped_assets.hpp"
#include "game/scene_contract.hpp"
#include "platform/filestore/memory_store.hpp"
#include "platform/silent/silent_sound.hpp"
#include "platform/silent/sound_lengths.hpp"
#include "runtime/stage_fit.hpp"
#include "services/game_config.hpp"

// Start-up: the script, the board, the window, the store, the renderer and
// the sound, with the session composed over them.
namespace qwel::desktop {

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

  chooseStores();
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
  composeSession(assets);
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

void App::chooseStores() {
  const auto warn = warner();
  // The player's, or --data-dir's; a scripted run without --data-dir keeps
  // them in memory.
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

void App::composeSession(const std::string& assets) {
  const auto warn = warner();
  display_ = std::make_unique<sdl::SdlDisplay>(*window_);
  pump_ = std::make_unique<sdl::SdlPump>(*window_, *display_, rt_.clock(), GameHost::kFreePoint);
  pictures_ = std::make_unique<sdl::FolderPictureLoader>(assets);

  SessionPlan plan;
  plan.platform = platform_;
  plan.screen = window_->drawableSize();
  plan.seed = seed_;
  if (script_) {
    plan.record = script_->settings.record;
    plan.script = &*script_;
    plan.scriptName = scriptName_;
    plan.assets = assets;
  }
  plan.trace = options_.trace;
  plan.flushEachLine = true;
  // A scripted run's services answer as its script says, unless it has the stand-ins.
  plan.scriptedPictures = script_ && !options_.localServices;
  plan.feedback = true;
  plan.applySound = [this](bool on) {
    soundOn_ = on;
    if (alSound_ != nullptr) alSound_->setMuted(!on);
  };
  plan.keepReplay = options_.saveReplay || (board_ && board_->ranked());
  if (!script_ || options_.localServices) {
    LocalServices local;
    std::string noDataFolder;
    if (options_.dataDir)
      local.folder = *options_.dataDir;
    else if (!script_)
      local.folder = sdl::userDataFolder(&noDataFolder);
    local.pictures = options_.dataDir ? std::filesystem::path(*options_.dataDir)
                                      : picturesFolder(local.folder.value_or(std::filesystem::temp_directory_path()));
    local.clipboard = &clipboard_;
    local.today = today;
    local.board = board_.get();
    local.boardConfigured = boardUnavailable_;
    plan.services = std::move(local);
  }
  try {
    session_ = std::make_unique<Session>(
        FrontEnd{rt_, *scene_.root, *sound_, *stores_, *pictures_, *display_, out_, warn}, std::move(plan));
  } catch (const Failure&) {
    throw;
  } catch (const RandomExhausted& e) {
    throw Failure{3, e.what()};
  } catch (const std::out_of_range& e) {
    throw Failure{1, std::string("the scene lacks the local services' screens: ") + e.what()};
  } catch (const std::exception& e) {
    throw Failure{1, e.what()};
  }
  session_->setAdvance([this](Micros t) { advance(t); });
  // The store warned on standard error; the window says it too, for as long as it is open.
  if (auto* folderStores = dynamic_cast<sdl::FolderStoreOpener*>(stores_.get()); folderStores && folderStores->inMemoryOnly())
    SDL_SetWindowTitle(window_->handle(), "QWEL (this window's record is not saved)");
}

}  // namespace qwel::desktop
