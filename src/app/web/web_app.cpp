#include "app/web/web_app.hpp"

#include <emscripten.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "runtime/messages.hpp"
#include "session/failure.hpp"
#include "session/state_dump.hpp"
#include "app/web/page_session.hpp"
#include "app/web/page_atlas.hpp"
#include "platform/gl/baked_font_binary.hpp"
#include "platform/web/page.hpp"
#include "platform/web/page_time.hpp"
#include "runtime/scene_binary.hpp"

namespace qwel::web {

int PageLines::sync() {
  std::string text = str();
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    page::line(text.substr(start, end - start));
  str(text.substr(start));
  return 0;
}

WebApp::WebApp(PageOptions options) : options_(std::move(options)) {}

WebApp::~WebApp() = default;

void WebApp::warn(const std::string& message) const { page::warn(escapeControl(message)); }

void WebApp::boot() {
  canvas_ = std::make_unique<Canvas>("#canvas");
  const std::string assets = kAssets;
  // The compact forms of scene.json and font.json: no JSON parse at start-up.
  scene_ = loadSceneBinaryFile(assets + "/scene.bin");
  try {
    font_ = std::make_unique<gl::BakedFont>(gl::loadBakedFontBinary(assets + "/font.bin"));
  } catch (const std::exception& e) {
    warn(std::string(e.what()) + "; text fields are not drawn");
  }
  // The record's stores and the board's player and queue say it once between them.
  auto refused = [this] {
    if (std::exchange(storageToldRefused_, true)) return;
    warn("this browser refuses the page storage: the record is kept until the page closes");
    page::storageRefused();
  };
  pageStores_ = std::make_unique<PageStoreOpener>(localStorage_, refused);
  page::askForPersistentStorage();
  // The board's ticket is asked for now, while the art loads.
  if (!options_.script) {
    board_ = PageBoard::open(options_.board, localStorage_, [this](const std::string& m) { warn(m); }, refused,
                             emscripten_get_now());
    if (board_) page::watchLeaving();
  }
  // The size class the canvas needs; the page fetches and decodes it.
  const ScreenSize drawable = canvas_->drawableSize();
  const AtlasTextureClass& size =
      gl::atlasClassFor(scene_, StageFit::forScreen(drawable.width, drawable.height).scale);
  unitsPerTexel_ = scene_.pixelScale / size.scale;
  atlasFile_ = size.file;
  requestPageAtlas(atlasFile_, atlasDecode_);
  // The live session is put together while the atlas decodes, and starts
  // (its clock at zero) when the art is there; against a board, once its
  // ticket (the session's seed) is in, unless a spare gave it already.
  if (!options_.script && !(board_ && board_->waiting(emscripten_get_now()))) readySession_ = makeSession(std::nullopt);
}

void WebApp::atlasReady() {
  atlas_ = std::make_unique<gl::AtlasTexture>(pageAtlas(atlasLevels_, unitsPerTexel_));
  atlasLevels_.clear();
  if (session_) {
    // The art came back after a lost context; lost again meanwhile, it is asked for at the next restore.
    if (!canvas_->lost()) makeRenderer();
    return;
  }
  // Asked for again decoded otherwise: the session starts when it is drawn.
  // A context lost meanwhile is waited out with the game running, as later.
  if (!makeRenderer() && !canvas_->lost()) return;
  input_ = std::make_unique<PageInput>(*this, "#canvas", GameHost::kFreePoint, page::iosSigns());
  std::optional<Script> script;
  if (options_.script) {
    if (auto failed = playScript(*options_.script)) warn(*failed);
    if (session_) return;
  }
  startLive();
}

void WebApp::startLive() {
  if (readySession_) return startSession(std::move(readySession_));
  liveWaits_ = board_ && board_->waiting(emscripten_get_now());
  if (!liveWaits_) startSession(makeSession(std::nullopt));
}

void WebApp::startSession(std::unique_ptr<PageSession> s) {
  if (board_ && session_ && !session_->scripted) {
    // A script replaces the live session, which ends here: its replay so far
    // is kept for the board, and the board goes with the session.
    leaving();
    session_.reset();
    board_.reset();
  }
  session_.reset();  // the old one's sound and services go first
  session_ = std::move(s);
  session_->originMs = emscripten_get_now();
  session_->game->start();
}

std::optional<std::string> WebApp::playScript(const std::string& text) {
  try {
    const Script script = parseScript(text, "the script");
    startSession(makeSession(script));
    return std::nullopt;
  } catch (const ScriptError& e) {
    return std::string(e.what());
  } catch (const qwel::Failure& e) {
    return std::string(e.what());
  } catch (const RandomExhausted& e) {
    return std::string(e.what());
  }
}

Micros WebApp::gameTime(double pageMs) const {
  if (!session_) return 0;
  return gameMicros(pageMs, session_->originMs, session_->rt.now());
}

double WebApp::nowMs() const { return session_ ? emscripten_get_now() - session_->originMs : 0; }
double WebApp::originMs() const { return session_ ? session_->originMs : 0; }

StageFit WebApp::fit() const {
  const ScreenSize s = canvas_->drawableSize();
  return StageFit::forScreen(s.width, s.height, canvas_->alignment());
}

bool WebApp::takesLiveInput() const { return session_ && !session_->scripted; }

void WebApp::advance(Micros t) { session_->game->advance(t); }

void WebApp::input(const InputEvent& e) {
  if (session_) session_->game->input(e);
}

void WebApp::toggleSound(Micros) {
  if (session_) session_->game->toggleSound();
}

void WebApp::closeScreen(Micros at) {
  if (!session_ || !session_->game->local().screens) return;
  advance(at);
  session_->game->local().screens->closeTop();
}

void WebApp::step() {
  if (liveWaits_) startLive();
  if (!canvas_ || !session_) return;
  canvas_->sync();
  if (canvas_->takeRestored()) {
    // Everything the GPU held is gone, and the page kept no copy of the art:
    // it fetches and decodes it again, and the renderer is made when it is back.
    renderer_.reset();
    requestPageAtlas(atlasFile_, atlasDecode_);
  }
  PageSession& s = *session_;
  if (s.soundToOpen && firstFrameTold_) openSound(s);
  const Micros now = gameTime(emscripten_get_now());
  s.game->feedScript(now);
  advance(now);
  // The board's answers reach the game at this frame's instant, as the host's events.
  if (board_ && !s.scripted) board_->poll();
  s.pictures.poll();
  if (s.alSound != nullptr) s.alSound->update();
  draw();
  if (s.scripted && !s.game->scriptRunning() && !s.scriptToldDone) {
    s.scriptToldDone = true;
    page::scriptDone();
  }
}

bool WebApp::makeRenderer() {
  renderer_.reset();
  rendererDrew_ = false;
  try {
    renderer_ = std::make_unique<gl::Renderer>(*atlas_, font_.get());
    return true;
  } catch (const gl::AtlasUploadError& e) {
    // Lost during the upload: the restore asks for the art again.
    if (canvas_->lost()) return false;
    if (atlasDecode_ == PageAtlasDecode::PixelsHere) throw std::runtime_error(std::string("the art cannot be drawn (") + e.what() + ")");
    warn(std::string(e.what()) + "; decoding the art again on the page's thread");
    atlasDecode_ = PageAtlasDecode::PixelsHere;
    requestPageAtlas(atlasFile_, atlasDecode_);
    return false;
  }
}

void WebApp::draw() {
  if (canvas_->lost() || !renderer_) return;  // the game goes on; the drawing waits for the context
  // The frame after a renderer's first: its atlas's smaller levels, made by
  // the GPU once the first frame is out rather than before it.
  if (rendererDrew_) renderer_->makeMipmaps();
  const ScreenSize size = canvas_->drawableSize();
  renderer_->layout(*session_->scene.root, fit(), session_->game->feedback());
  renderer_->submit(size.width, size.height);
  rendererDrew_ = true;
  if (!firstFrameTold_) {
    firstFrameTold_ = true;
    page::firstFrame();
  }
}

std::string WebApp::state() const { return session_ ? stateJson(session_->game->game(), session_->rt) : "null"; }

std::string WebApp::replay() const { return session_ ? session_->game->replayText().value_or("") : ""; }

std::optional<double> WebApp::soundVolume() const { return session_ ? session_->watched->volume() : std::nullopt; }

void WebApp::shareSettled(int id) {
  if (!session_) return;
  advance(gameTime(emscripten_get_now()));
  session_->share.settled(id);
}

std::string WebApp::card() const {
  if (!session_ || !session_->game->local().screens) return "[]";
  return nlohmann::json(session_->game->local().screens->topText()).dump();
}

void WebApp::leaving() {
  if (!board_ || !session_ || session_->scripted) return;
  session_->game->postReplay();
  board_->poll();  // sent now: the page is going
}

void WebApp::soundArrived(const std::string& asset) {
  if (!session_ || !session_->late) return;
  if (session_->soundToOpen)
    session_->soundsArrived.push_back(asset);
  else if (session_->alSound != nullptr)
    session_->late->arrived(asset);
}

void WebApp::soundMade(const std::string& asset, int rate, std::span<const float> samples) {
  if (!session_ || !session_->late) return;  // nothing is heard
  if (session_->soundToOpen) {
    session_->soundsMade.push_back({asset, rate, std::vector<float>(samples.begin(), samples.end())});
    return;
  }
  if (session_->alSound == nullptr) return;  // no sound could be opened
  session_->alSound->give(asset, rate, samples);
  session_->late->arrived(asset);
}

void WebApp::pictureArrived(int id, int width, int height, const std::uint8_t* rgba) {
  if (session_) session_->pictures.arrived(id, width, height, rgba);
}

}  // namespace qwel::web
