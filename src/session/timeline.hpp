// Scripts turned into timed inputs for another front end (the window, the
// browser).
//
// A script is first played through a quiet qwel-sim session (same seed,
// screen and record): that turns its waiting commands (win, miss, again)
// into the flat list of inputs the host dispatched, each at its exact
// instant. The game is deterministic given the seed and the input times, so
// another front end, fed the same inputs at the same instants, comes to the
// same outcome.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/host/input_event.hpp"
#include "app/host/script.hpp"

namespace qwel {

struct HeadlessConfig;

struct TimedStep {
  Micros at = 0;
  std::optional<InputEvent> input;  // none: a state dump (`dump`); targets are dotted paths from the root
};

// answersFromScript: the front end's services answer only as the script says
// (else a command that answers a service is a bad line, since its services
// answer by themselves). Throws Failure with qwel-sim's exit status (2 a
// bad line, 4 a command gave up) and RandomExhausted, naming the line.
std::vector<TimedStep> timelineOf(const Script& script, const HeadlessConfig& config, const std::string& scriptName,
                                  bool answersFromScript = true);

}  // namespace qwel
