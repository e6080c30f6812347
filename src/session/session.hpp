// One game session, composed once for every front end. A front end brings
// what is its own (the runtime it keeps time with, the loaded scene, its
// sound, stores, picture loader and display, where the event lines go) and
// says what it wants; the session composes everything else from those:
//
//   - the record's store (its name, the record a script gives, written and
//     flushed before start-up as if an earlier run had saved it);
//   - the random source, the event log and the console;
//   - the platform services: the ones that answer only as a script says, or
//     the local stand-ins (their sound traced with --trace), with the online
//     board over them when the session plays on its ticket;
//   - the game host, tracing every seam request when asked;
//   - the feedback layer, watching the game, with the sound toggle's presses
//     routed to it before the game hears them;
//   - the replay, posted to the board at each game over;
//   - a script's timeline, fed to the game at its instants.
//
// The board's verifier, qwel-sim and a script's timeline use the same
// session in its headless form (headless_session.hpp).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "app/host/event_log.hpp"
#include "app/host/game_host.hpp"
#include "app/host/logging_seams.hpp"
#include "app/host/platform_kind.hpp"
#include "app/host/replay.hpp"
#include "app/host/script.hpp"
#include "feedback/feedback_layer.hpp"
#include "platform/board/board_services.hpp"
#include "platform/local/local_service_set.hpp"
#include "seams/null_devices.hpp"
#include "seams/null_services.hpp"
#include "session/timeline.hpp"

namespace qwel {

// The feedback layer's own store (the sound switch), which never holds the
// record (the game's kRecordStore).
inline constexpr const char* kSettingsStore = "settings.kvd";

// Services that answer only as a script says (qwel-sim's, a scripted window's or page's).
struct ScriptedServices {
  bool gcSupported = true;     // what Game Center answers to "is it supported"
  bool shareAvailable = true;  // what the share sheet answers to "is a generic share available"
};

// The local stand-ins, labelled as local, and the online board over them.
struct LocalServices {
  std::optional<std::filesystem::path> folder;  // where the local book is kept (none: this run only)
  std::filesystem::path pictures;               // where a shared picture is saved (empty: nowhere)
  Clipboard* clipboard = nullptr;               // none: a share copies nothing
  std::function<std::string()> today;           // the date of a submitted score
  ShareSheet* share = nullptr;                  // the platform's own share sheet, in place of the stand-in's
  board::BoardClient* board = nullptr;          // the configured board's client, ranked or not
  bool boardConfigured = false;                 // a board is configured, even one that could not be opened
};

// Clients a caller makes itself, given the runtime, the scene and the sound
// (a test's: the stand-ins in a whole game, a board's double).
struct ServiceClients {
  AdClient* ads;
  GameCenterClient* gameCenter;
  PlayGamesClient* playGames;
  ShareSheet* share;
};
using MakeServices = std::function<ServiceClients(Runtime&, Element& sceneRoot, SoundSystem& sound)>;

using Services = std::variant<ScriptedServices, LocalServices, MakeServices>;

// What a front end brings; the session keeps references.
struct FrontEnd {
  Runtime& runtime;
  Element& scene;  // the loaded scene's root, holding the game's contract
  SoundSystem& sound;
  StoreOpener& stores;
  PictureLoader& pictures;
  Display& display;
  std::ostream& out;                             // the event lines
  std::function<void(const std::string&)> warn;  // what goes wrong that the run survives
};

struct SessionPlan {
  PlatformKind platform = PlatformKind::Android;
  ScreenSize screen{640, 960};  // the replay's, and the script's headless run's
  std::uint64_t seed = 1;
  std::optional<std::vector<double>> random;  // these values for every draw, in place of the seeded source
  std::optional<double> record;               // the record store holds it before start-up
  bool quiet = false;                         // only state lines
  bool trace = false;                         // every seam request as a call line
  bool flushEachLine = false;
  bool scriptedPictures = false;  // pictures wait for the script's `picture loaded`
  Services services = ScriptedServices{};
  // The feedback layer over the game; applySound turns all sound on or off
  // as its toggle says (and once at the start, with the kept setting).
  bool feedback = false;
  std::function<void(bool on)> applySound;
  bool keepReplay = false;
  // A script to play on the front end's clock, made into its timeline by a
  // headless run of the same seed, screen, record and services.
  const Script* script = nullptr;
  std::string scriptName;
  std::string assets;         // for that run
  bool compactScene = false;  // the scene there is scene.bin
};

class Session {
 public:
  // Throws KeptFileError when the record's store cannot be opened, Failure
  // (with qwel-sim's status, naming the line) and RandomExhausted for a
  // script that cannot be played, std::out_of_range when the scene lacks
  // the local services' screens.
  Session(const FrontEnd& front, SessionPlan plan);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void start() { host_->start(); }

  GameHost& host() { return *host_; }
  GameScene& game() { return host_->game(); }
  EventLog& log() { return *log_; }
  feedback::FeedbackLayer* feedback() { return feedback_.get(); }
  const feedback::FeedbackLayer* feedback() const { return feedback_.get(); }
  // The local stand-ins, when the session has them (their screens, to close the top one).
  LocalServiceSet& local() { return local_; }
  // The record the store held before start-up.
  std::optional<double> initialRecord() const { return initialRecord_; }
  // The session's replay so far (with keepReplay), ending now.
  std::optional<std::string> replayText() const;
  const std::optional<Replay>& replay() const { return replay_; }

  // How the front end brings its game to an instant (the desktop first takes
  // a screenshot due before it); every input, live or scripted, goes through
  // it. By default the host's frame.
  void setAdvance(std::function<void(Micros)> advance) { advance_ = std::move(advance); }
  void advance(Micros t) { advance_(t); }

  // A live input, at its instant: the sound toggle's press and its release
  // are the feedback layer's, which the game never hears and the replay
  // never holds; the game hears the rest.
  void input(const InputEvent& e);
  void toggleSound();

  // The script's steps due by upTo, each at its own instant: an input is
  // dispatched there (after everything due before it and at it), a dump
  // prints the state as the last step left it, as qwel-sim prints it.
  void feedScript(Micros upTo);
  bool scriptRunning() const { return next_ < timeline_.size(); }
  Micros nextScriptedAt() const { return timeline_[next_].at; }
  void dump();

  // Sends the session's replay so far to the board, when the session plays
  // on its ticket: the session does so at each game over by itself.
  void postReplay();

 private:
  void composeServices(const FrontEnd& front, const SessionPlan& plan);
  // The inputs of the plan's script, at the instants a headless run gives them.
  void makeTimeline(const SessionPlan& plan);

  Runtime& rt_;
  std::unique_ptr<EventLog> log_;
  std::unique_ptr<LogConsole> console_;
  std::unique_ptr<RandomSource> random_;
  NullAccelerometer noAccelerometer_;  // readings reach the game as the host's tilt events
  std::optional<double> initialRecord_;
  // The platform services.
  NullAdClient nullAds_;
  NullGameCenter nullGameCenter_{true};
  NullPlayGames nullPlayGames_;
  NullShareSheet nullShare_{true};
  std::unique_ptr<LoggingSound> servicesSound_;  // the stand-ins' own sound, traced
  LocalServiceSet local_;
  std::unique_ptr<board::BoardCards> boardCards_;
  std::unique_ptr<board::BoardPlayGames> boardPlayGames_;
  std::unique_ptr<board::BoardGameCenter> boardGameCenter_;
  board::BoardClient* board_ = nullptr;
  ServiceClients clients_{};
  class NoClipboard final : public Clipboard {
   public:
    bool setText(std::string_view) override { return true; }
  } noClipboard_;
  // Game overs heard since the last step: the replay is posted from the step.
  struct GameOvers final : GameEvents {
    bool heard = false;
    void gameOver(const GameOver&) override { heard = true; }
  } gameOvers_;
  std::unique_ptr<GameHost> host_;
  std::unique_ptr<feedback::FeedbackLayer> feedback_;
  bool feedbackFinger_ = false;  // the finger that is down went to the layer's toggle
  std::optional<Replay> replay_;
  std::vector<TimedStep> timeline_;
  std::size_t next_ = 0;
  std::function<void(Micros)> advance_;
};

}  // namespace qwel
