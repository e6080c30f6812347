// Scripts in the real window, and sessions back out as scripts.
//
// A script is first played through a quiet qwel-sim session (same seed,
// screen and record): that turns its waiting commands (win, miss, again)
// into the flat list of primitive inputs the sim dispatched, each at its
// exact instant. The game is deterministic given the seed and the input
// times, so the window, fed the same inputs at the same instants, comes to
// the same outcome.
//
// The other way, a Replay collects every input the window dispatches and
// writes it as a script (settings, then `wait` + primitive commands) that
// qwel-sim replays to the same outcome.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/sim/script.hpp"
#include "app/sim/session.hpp"
#include "runtime/time.hpp"

namespace qwel::desktop {

struct TimedInput {
  Micros at = 0;
  sim::Command command;  // a primitive input, or Dump; names are dotted paths from the root
};

// Throws sim::SimFailure with qwel-sim's exit status (2 a bad line, 4 a
// command gave up) and RandomExhausted, naming the script's line; a command
// that answers a platform service (gc, pg, picture, share) is a bad line,
// since the window's services are not scripted.
std::vector<TimedInput> timelineOf(const sim::Script& script, const sim::SessionConfig& config,
                                   const std::string& scriptName);

class Replay {
 public:
  struct Settings {
    std::uint64_t seed = 1;
    std::string platform = "android";
    std::pair<int, int> screen{640, 960};
    std::optional<double> record;  // the store's record before start-up
  };
  explicit Replay(Settings s) : settings_(std::move(s)) {}
  void input(Micros at, const sim::Command& c) { inputs_.push_back({at, c}); }
  // The script: settings first, then each input after a wait from the one
  // before, then a wait to `end` (the session's last instant).
  std::string text(Micros end) const;

 private:
  Settings settings_;
  std::vector<TimedInput> inputs_;
};

}  // namespace qwel::desktop
