// The desktop app's parts, shared by its files: start_up.cpp composes the
// game and its seams, desktop_app.cpp runs the loop and takes the input,
// frame.cpp draws, shows and shoots the frames.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/desktop/desktop_app.hpp"
#include "app/desktop/local_setup.hpp"
#include "app/host/event_log.hpp"
#include "app/host/game_host.hpp"
#include "app/host/logging_seams.hpp"
#include "app/host/replay.hpp"
#include "runtime/messages.hpp"
#include "session/timeline.hpp"
#include "feedback/feedback_layer.hpp"
#include "platform/filestore/memory_store.hpp"
#include "platform/board/board_client.hpp"
#include "platform/board/board_services.hpp"
#include "platform/gl/renderer.hpp"
#include "platform/local/local_service_set.hpp"
#include "platform/openal/al_sound.hpp"
#include "platform/openal/device_later.hpp"
#include "platform/sdl/devices.hpp"
#include "platform/sdl/pump.hpp"
#include "platform/sdl/swap_pacer.hpp"
#include "platform/sdl/window.hpp"
#include "runtime/runtime.hpp"
#include "runtime/scene_loader.hpp"
#include "runtime/seeded_random.hpp"
#include "session/failure.hpp"
#include "seams/null_devices.hpp"
#include "seams/null_services.hpp"

namespace qwel::desktop {

// A clock's reading in microseconds (monotonic, or a CPU time).
double clockMicros(clockid_t clock);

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

class App final : public sdl::PumpSink {
 public:
  App(const Options& o, std::ostream& out, std::ostream& err, Observer* observer)
      : options_(o), out_(out), err_(err), observer_(observer) {}
  int run();

  // The pump's input, live.
  bool takesLiveInput() const override { return !scriptRunning(); }
  void input(const InputEvent& e) override;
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
  // Opens the record's store and returns the record it starts with.
  std::optional<double> chooseStore(const ScriptSettings& settings);
  // The online board, when one is configured: its player and this
  // session's ticket, whose seed becomes the session's.
  void openBoard(const ScriptSettings& settings);
  // At each game over, and at exit, the session's replay so far goes to the board.
  void postToBoard();
  void openSound(const std::string& assets);
  void openDevice();
  void composeHost(const std::string& assets);
  void loop();
  void frame(Micros t);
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
  void dispatchScripted(const TimedStep& step);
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
  std::unique_ptr<EventLog> log_;
  std::unique_ptr<LogConsole> console_;
  std::unique_ptr<sdl::SdlDisplay> display_;
  std::unique_ptr<sdl::SdlPump> pump_;  // SDL's events, the accelerometer's readings among them
  NullAccelerometer noAccelerometer_;   // the host hears them as tilt events
  std::unique_ptr<sdl::FolderPictureLoader> pictures_;
  std::unique_ptr<StoreOpener> stores_;
  std::unique_ptr<SoundSystem> sound_;
  al::DeviceLater* deviceLater_ = nullptr;  // sound_, unless muted
  al::AlSoundSystem* alSound_ = nullptr;    // the device's, once it is heard
  bool soundOn_ = true;                     // the player's sound switch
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
  // The online board over the local stand-ins; none without a configured board.
  std::unique_ptr<board::HttpClient> http_;
  bool boardUnavailable_ = false;  // a board is configured, but libcurl cannot be loaded
  std::unique_ptr<board::BoardFolder> boardFolder_;
  std::unique_ptr<board::BoardClient> board_;
  std::unique_ptr<board::BoardCards> boardCards_;
  std::unique_ptr<board::BoardPlayGames> boardPlayGames_;
  std::unique_ptr<board::BoardGameCenter> boardGameCenter_;
  // Game overs heard since the last step, to post the replay from the step.
  struct GameOvers final : GameEvents {
    bool heard = false;
    void gameOver(const GameOver&) override { heard = true; }
  } gameOvers_;
  LoadedScene scene_;
  std::unique_ptr<gl::BakedFont> font_;
  std::unique_ptr<gl::Renderer> renderer_;
  std::string atlasFile_;  // the atlas texture this window loaded
  std::unique_ptr<GameHost> host_;
  // Effects over the game that change none of its rules, watching the host;
  // its sound setting lives in its own store, never the record's.
  std::unique_ptr<feedback::FeedbackLayer> feedback_;
  bool feedbackFinger_ = false;  // the finger that is down went to the layer's toggle

  std::uint64_t seed_ = 1;
  PlatformKind platform_ = PlatformKind::Android;
  std::vector<TimedStep> timeline_;
  std::size_t next_ = 0;
  std::optional<Replay> replay_;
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
