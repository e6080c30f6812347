// GameHost: the one host every front end drives. It composes the game from a
// set of seam implementations, takes neutral timestamped input events and
// dispatches each at its own instant, and advances the game with frame(now).
// Rendering reads the state afterwards and changes nothing.
//
//   desktop:  while (running) { pump(host); host.frame(now); present(); }
//   sim:      for each script line: host.dispatch(...) / host.frame(t)
//
// Every input and every answer of a platform service (the picture load
// included) passes dispatch() once, whether a backend, a script or the
// service's own client produced it, and is handed to onRecord: a replay made
// from those events holds all that the session heard.
//
// Watching the game: its observers hear what happens in it as it happens
// (band met or missed, potion completed, game over, new game, new best,
// record adopted: game/game_events.hpp). onStep runs after each dispatched
// event and after each frame, once the state has settled; a watcher (the
// benchmark, the feedback layer that draws or plays on its own) reads game()
// and scene() there. Neither may change them.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/host/input_event.hpp"
#include "game/game_scene.hpp"
#include "runtime/runtime.hpp"

namespace qwel {

class EventLog;

// The seam implementations a front end brings; the host keeps references.
using HostSeams = GameSeams;

struct HostOptions {
  // When set, every request of a seam is written here as a "call:" line.
  EventLog* trace = nullptr;
  // A scripted run: the picture loader's pictures wait for the script's
  // `picture loaded` instead of ending the load at once.
  bool scriptedPictures = false;
};

// A script or an event names an element the scene does not have.
class UnknownElement : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GameHost {
 public:
  // rt: the runtime the seams keep time by; sceneRoot: the loaded scene tree,
  // holding the game's contract. Both outlive the host.
  GameHost(Runtime& rt, Element& sceneRoot, const HostSeams& seams, HostOptions options = {});
  ~GameHost();
  GameHost(const GameHost&) = delete;
  GameHost& operator=(const GameHost&) = delete;

  // The game's start-up sequence, at the runtime's present instant.
  void start();
  // Advances the runtime to e.at (never back), then dispatches e.
  void dispatch(const InputEvent& e);
  // Advances the runtime to now: everything due runs at its own instant.
  void frame(Micros now);

  // The element a script names: a dotted path from the root, or the first
  // element of that name. Throws UnknownElement.
  Element& element(const std::string& name) const;
  // Where a pointer event lands on the stage.
  Point pointOf(const InputEvent& e) const;
  // Whether a stage point lies on the screen. A press or click aimed at a
  // point off it (a target, or the free point) reaches nothing; a release
  // there still lifts the finger, as sliding off the screen's edge does.
  bool onScreen(Point stage) const;

  // Adds an observer of the game's events, heard after those added before
  // it; it must outlive the host or be removed first (not from inside an event).
  void observe(GameEvents& observer);
  void unobserve(GameEvents& observer);

  GameScene& game() { return *game_; }
  Runtime& runtime() { return rt_; }
  Element& scene() { return root_; }

  // Each event as a replay holds it: at the runtime's instant, a pointer by
  // what it hit (a dotted path, or the free point), answers as the script
  // commands that give them.
  std::function<void(const InputEvent&)> onRecord;
  std::function<void()> onStep;

  // A stage point where no button lies.
  static constexpr Point kFreePoint{320, 480};

 private:
  struct Parts;
  void record(InputEvent e);
  // A pointer aimed at a target or the free point: recorded as it is named.
  void recordNamed(const InputEvent& e);
  void press(const InputEvent& e);
  void release(const InputEvent& e);

  Runtime& rt_;
  Element& root_;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<GameScene> game_;
};

}  // namespace qwel
