// The web front end: the canvas, the page's input, the sound, the store and
// the game, driven by the browser's animation frames.
//
//   emscripten_set_main_loop(step)   step = the page's callbacks (already
//   dispatched, each at its own timeStamp) + host.frame(now) + draw; the
//   browser presents the frame when step returns.
//
// The game clock is real time since the session's start, as on the
// desktop: performance.now() minus the session's origin. A hidden page
// gets no frames; when it shows again the next frame advances the game to
// the present at once (everything due meanwhile runs at its own instant),
// with no burst of frames and no jump of the clock.
//
// A session is one game from its start: the live one, or one playing a
// script (from ?script= or qwel.playScript()), which starts afresh on a
// clock of its own so that its lines and state are qwel-sim's.
#pragma once

#include <memory>
#include <optional>
#include <sstream>
#include <span>
#include <string>
#include <vector>

#include "app/web/page_atlas.hpp"
#include "app/web/page_board.hpp"
#include "platform/filestore/memory_store.hpp"
#include "platform/gl/renderer.hpp"
#include "platform/local/local_screens.hpp"
#include "platform/openal/al_sound.hpp"
#include "platform/web/canvas.hpp"
#include "platform/web/late_sounds.hpp"
#include "platform/web/local_storage.hpp"
#include "platform/web/page_input.hpp"
#include "platform/web/page_services.hpp"
#include "platform/web/page_store.hpp"
#include "runtime/runtime.hpp"
#include "runtime/scene_loader.hpp"
#include "session/session.hpp"

namespace qwel::web {

// Where the page put the baked assets in Emscripten's file system.
inline constexpr const char* kAssets = "/assets";

// What the page asked for in its address (?trace, ?replay, ?script=).
struct PageOptions {
  bool trace = false;
  std::optional<std::string> script;  // the script's text
  std::optional<std::string> board;   // ?board=: the online board's address
};

// The game's output lines, each to the page (qwel.lines(), the browser's console).
class PageLines final : public std::stringbuf {
 protected:
  int sync() override;
};

// The sound seam with the last volume the game set, for the page to read.
class WatchedSound final : public SoundSystem {
 public:
  explicit WatchedSound(SoundSystem& inner) : inner_(inner) {}
  std::unique_ptr<SoundInstance> makeInstance(std::string_view asset) override { return inner_.makeInstance(asset); }
  void setVolume(double volume, double pan) override {
    volume_ = volume;
    inner_.setVolume(volume, pan);
  }
  void setAmbientMode() override { inner_.setAmbientMode(); }
  std::optional<double> volume() const { return volume_; }

 private:
  SoundSystem& inner_;
  std::optional<double> volume_;
};

class PageClipboard final : public Clipboard {
 public:
  bool setText(std::string_view text) override { return copyToClipboard(text); }
};

struct PageSession;

class WebApp final : public InputSink {
 public:
  explicit WebApp(PageOptions options);
  ~WebApp() override;

  // Reads the scene and asks the page for the atlas the canvas needs.
  void boot();
  // The page decoded the atlas's levels: the renderer is made, and the first
  // time the session starts. The page frees its pictures once uploaded, so
  // a restored context asks for them again (the HTTP cache answers); the
  // game runs on undrawn until they are back. Pictures the GPU refused are
  // asked for again as pixels decoded on the page's thread; refused again,
  // the page says the art cannot be drawn.
  void atlasLevel(int width, int height, bool picture) { atlasLevels_.push_back({width, height, picture}); }
  void atlasReady();
  // One animation frame.
  void step();

  // The page's questions and requests (qwel.*).
  std::string state() const;
  double nowMs() const;
  double originMs() const;
  std::string replay() const;
  std::optional<double> soundVolume() const;
  bool storageRefused() const { return pageStores_ && pageStores_->refused(); }
  // Starts a session playing the script; an error message, or nothing.
  std::optional<std::string> playScript(const std::string& text);
  void shareSettled(int id);
  // The page fetched the sound asset's file (after the first frame).
  void soundArrived(const std::string& asset);
  // The page made the sound asset's mono samples (the sound worker's).
  void soundMade(const std::string& asset, int rate, std::span<const float> samples);
  void pictureArrived(int id, int width, int height, const std::uint8_t* rgba);
  // The top card of the local screens: its title and lines, as JSON.
  std::string card() const;
  // The page goes for good: the live session's replay so far goes to the board.
  void leaving();

  // InputSink
  bool takesLiveInput() const override;
  void input(const InputEvent& e) override;
  void toggleSound(Micros at) override;
  void closeScreen(Micros at) override;
  Micros gameTime(double pageMs) const override;
  StageFit fit() const override;
  double pixelRatio() const override { return canvas_->pixelRatio(); }

 private:
  std::unique_ptr<PageSession> makeSession(const std::optional<Script>& script);
  void startSession(std::unique_ptr<PageSession> s);
  // The live session, once the board (when there is one) settled its ticket.
  void startLive();
  void advance(Micros t);
  void draw();
  // The live session's heard sound, the frame after the first.
  void openSound(PageSession& s);
  // The renderer, from the atlas the page gave: false while the art is
  // asked for again (decoded otherwise, or at the context's restore).
  // Throws when the art cannot be drawn here at all.
  bool makeRenderer();
  void warn(const std::string& message) const;

  PageOptions options_;
  PageLines lines_;
  std::ostream out_{&lines_};
  std::unique_ptr<Canvas> canvas_;
  // Read at boot for its atlas classes; the first session takes its tree,
  // each later one loads its own.
  LoadedScene scene_;
  std::unique_ptr<gl::BakedFont> font_;
  std::vector<PageAtlasLevel> atlasLevels_;
  std::string atlasFile_;
  PageAtlasDecode atlasDecode_ = PageAtlasDecode::Workers;  // once the workers' pictures were refused, pixels
  double unitsPerTexel_ = 1;
  std::unique_ptr<gl::AtlasTexture> atlas_;
  std::unique_ptr<gl::Renderer> renderer_;
  LocalStorage localStorage_;
  std::unique_ptr<PageStoreOpener> pageStores_;  // the player's stores (the live session's)
  std::unique_ptr<PageBoard> board_;  // the live session's online board, when one is configured
  bool liveWaits_ = false;            // for the board's ticket
  bool storageToldRefused_ = false;
  std::unique_ptr<PageSession> session_;
  std::unique_ptr<PageSession> readySession_;  // made at boot, started with the art
  std::unique_ptr<PageInput> input_;
  bool firstFrameTold_ = false;
  bool rendererDrew_ = false;  // the renderer has drawn a frame (its mipmaps may follow)
};

}  // namespace qwel::web
