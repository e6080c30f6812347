// One headless run of the game: the session every front end composes
// (session.hpp), on the runtime's virtual clock, with the sim's doubles and
// the loaded scene, driven command by command. qwel-sim, the board's
// verifier and a script's timeline for the window or the page each play one.
#pragma once

#include <array>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "app/host/script.hpp"
#include "platform/silent/silent_sound.hpp"
#include "platform/sim/sim_devices.hpp"
#include "platform/sim/sim_store.hpp"
#include "runtime/scene_loader.hpp"
#include "seams/null_devices.hpp"
#include "session/failure.hpp"
#include "session/session.hpp"

namespace qwel {

struct HeadlessConfig {
  std::string assets;
  // The scene's compact form (scene.bin) in place of scene.json: the web
  // build ships only that one.
  bool compactScene = false;
  PlatformKind platform = PlatformKind::Android;
  std::pair<int, int> screen{640, 960};
  std::optional<std::string> storeFile;
  std::uint64_t seed = 1;
  std::optional<std::vector<double>> random;
  std::optional<double> record;
  bool gcSupported = true;
  bool shareAvailable = true;
  bool quiet = false;
  // Called once the runtime, the scene and the sound exist; none: the sim's clients.
  MakeServices services;
  // The local stand-ins in place of the sim's clients (a window's script played ahead).
  std::optional<LocalServices> local;
  // When set, called often while the clock runs (at least once a virtual
  // second of a wait, and at each step of waiting for the game), so that a
  // caller can bound a run by throwing from it. Waits are then advanced a
  // virtual second at a time, which reaches the same instants.
  std::function<void()> checkpoint;
};

class HeadlessSession {
 public:
  HeadlessSession(const HeadlessConfig& config, std::ostream& out, std::ostream& err);
  void start();
  void run(const Command& c);
  // The element a script names: a dotted path from the root, or the first
  // element of that name. Throws Failure(2) when there is none.
  Element& named(const std::string& name);
  void dump();

  Runtime& runtime() { return rt_; }
  GameScene& game() { return session_->game(); }
  Element& scene() { return *scene_.root; }
  GameHost& host() { return session_->host(); }
  Session& session() { return *session_; }

  // Waits (in virtual time) until cond holds; gives up after 60 s.
  void waitUntil(const std::function<bool()>& cond, const std::string& what);
  // Dispatches one primitive input now (press, release, click, tilt,
  // activation and service notices).
  void dispatch(const Command& input);
  // Plays one potion the way `win` does: false when the game ended instead.
  // With a timing error, each release comes that many ms after the instant
  // the level reaches the band's middle (rounded to a whole ms) instead.
  bool completePotion(const std::function<double()>& timingErrorMs = {});
  // Presses as soon as presses are listened to and releases holdMs later.
  void missPotion(double holdMs = 0);
  void clickNewGame();
  // Whether the game is over (lost, and the new-game button not yet clicked).
  bool gameOver() const { return outcomes_.over; }
  // Whether a stage point lies on the screen, where presses can be made.
  bool onScreen(Point stage) const;
  // A stage point where no button lies.
  static constexpr Point kFreePoint = GameHost::kFreePoint;

 private:
  void advanceBy(double ms);
  void waitExactly(std::int64_t picos);
  // The glass's liquid (0) and its bands (1 to 3), found once: the bot reads
  // them at every release.
  Element& glassPart(std::int32_t index);
  std::array<Element*, 4> glassParts_{};

  // Where the last wait brought the clock, and the part of a microsecond by
  // which the exact sum of waits lies past it (picoseconds, either side).
  Micros waitedTo_ = 0;
  std::int64_t waitCarryPicos_ = 0;

  HeadlessConfig config_;
  std::ostream& err_;
  Runtime rt_;
  sim::SimDisplay display_;
  NullPictureLoader pictures_;
  sim::SimStoreOpener stores_;
  std::unique_ptr<SilentSound> sound_;
  LoadedScene scene_;
  // What the game said of the potions played, for the waiting commands and the bots.
  struct Outcomes final : GameEvents {
    std::uint64_t completed = 0;
    bool lost = false;  // the game's last potion was lost
    bool over = false;
    void potionCompleted(const PotionCompleted&) override { ++completed; }
    void bandMissed(const JudgedRelease&) override { lost = true; }
    void gameOver(const GameOver&) override { over = true; }
    void newGame(const NewGame&) override { lost = over = false; }
  } outcomes_;
  std::unique_ptr<Session> session_;
};

}  // namespace qwel
