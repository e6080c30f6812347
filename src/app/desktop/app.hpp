// The desktop app's parts, shared by its files: start_up.cpp opens the
// window, the sound, the store and the board and composes the session over
// them, desktop_app.cpp runs the loop and takes the input, frame.cpp draws,
// shows and shoots the frames.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/desktop/desktop_app.hpp"
#include "app/desktop/local_setup.hpp"
#include "app/host/script.hpp"
#include "platform/board/board_client.hpp"
#include "platform/gl/renderer.hpp"
#include "platform/openal/al_sound.hpp"
#include "platform/openal/device_later.hpp"
#include "platform/sdl/devices.hpp"
#include "platform/sdl/pump.hpp"
#include "platform/sdl/swap_pacer.hpp"
#include "platform/sdl/window.hpp"
#include "runtime/messages.hpp"
#include "runtime/runtime.hpp"
#include "runtime/scene_loader.hpp"
#include "session/failure.hpp"
#include "session/session.hpp"

namespace qwel::desktop {

// A clock's reading in microseconds (monotonic, or a CPU time).
double clockMicros(clockid_t clock);

class App final : public sdl::PumpSink {
 public:
  App(const Options& o, std::ostream& out, std::ostream& err, Observer* observer)
      : options_(o), out_(out), err_(err), observer_(observer) {}
  int run();

  // The pump's input, live.
  bool takesLiveInput() const override { return !session_->scriptRunning(); }
  void input(const InputEvent& e) override { session_->input(e); }
  void command(Micros at, sdl::AppCommand c) override;
  void pointerStamp(std::uint32_t stamp) override {
    if (observer_ != nullptr) observer_->pointer(stamp, SDL_GetPerformanceCounter());
  }

 private:
  void setUp();
  // Throws the failure naming the first damaged asset among those `which` takes.
  void checkAssets(const std::function<bool(std::string_view path)>& which) const;
  // The assets read before the first frame: all but the atlas textures (the
  // one this window loads is checked on its own) and the pictures.
  static bool readBeforeFirstFrame(std::string_view path);
  // Where the record's store lives: the player's data folder, or --data-dir's.
  void chooseStores();
  // The online board, when one is configured: its player and this
  // session's ticket, whose seed becomes the session's.
  void openBoard(const ScriptSettings& settings);
  void openSound(const std::string& assets);
  void openDevice();
  void composeSession(const std::string& assets);
  void loop();
  void frame(Micros t);
  // Every input, scripted or live, first advances the game to its stamp: a
  // screenshot asked for before that instant is drawn at its own instant
  // first, however late the loop came to the input.
  void advance(Micros t) {
    shootBefore(t);
    session_->host().frame(t);
  }
  void shootBefore(Micros t);
  void takeScreenshots(Micros t, int w, int h);
  void present();
  void writeReplay();
  // Prints a warning on standard error; the run goes on.
  std::function<void(const std::string&)> warner() const {
    return [this](const std::string& message) { err_ << "qwel: " << escapeControl(message) << '\n'; };
  }

  const Options& options_;
  std::ostream& out_;
  std::ostream& err_;
  Observer* observer_;

  std::optional<Script> script_;
  std::string scriptName_;
  std::unique_ptr<sdl::Video> video_;
  std::unique_ptr<sdl::Window> window_;
  Runtime rt_;
  std::unique_ptr<sdl::SdlDisplay> display_;
  std::unique_ptr<sdl::SdlPump> pump_;  // SDL's events, the accelerometer's readings among them
  std::unique_ptr<sdl::FolderPictureLoader> pictures_;
  std::unique_ptr<StoreOpener> stores_;
  std::unique_ptr<SoundSystem> sound_;
  al::DeviceLater* deviceLater_ = nullptr;  // sound_, unless muted
  al::AlSoundSystem* alSound_ = nullptr;    // the device's, once it is heard
  bool soundOn_ = true;                     // the player's sound switch
  std::uint64_t seed_ = 1;
  PlatformKind platform_ = PlatformKind::Android;
  SdlClipboard clipboard_;
  // The online board under the session's services; none without a configured board.
  std::unique_ptr<board::HttpClient> http_;
  bool boardUnavailable_ = false;  // a board is configured, but libcurl cannot be loaded
  std::unique_ptr<board::BoardFolder> boardFolder_;
  std::unique_ptr<board::BoardClient> board_;
  LoadedScene scene_;
  std::unique_ptr<gl::BakedFont> font_;
  std::unique_ptr<gl::Renderer> renderer_;
  std::string atlasFile_;  // the atlas texture this window loaded
  // The game and everything around it but the window: the stores, the
  // services, the feedback layer, the replay and the script's timeline.
  std::unique_ptr<Session> session_;

  std::vector<Screenshot> shots_;  // by time
  std::size_t nextShot_ = 0;
  // The frame drawn and flushed but not yet shown, and what it cost so far.
  sdl::SwapPacer pacer_;
  double processCpuAtDraw_ = 0;
  FrameReport pendingReport_;
  std::uint64_t framesShown_ = 0;
  // How long the sounds are decoded ahead after each frame.
  static constexpr std::chrono::microseconds kDecodeAheadBudget{2000};
  // While minimised the game still advances (timers, the music's queue), ten times a second.
  static constexpr Micros kHiddenPeriod = 100 * kMicrosPerMilli;
  bool quit_ = false;
};

}  // namespace qwel::desktop
