// The script's commands as input events and back: a script's inputs reach
// the host as the events a backend would send, and a replay writes each
// event it heard as the command that makes it again.
#pragma once

#include <optional>

#include "app/host/script.hpp"
#include "runtime/time.hpp"
#include "seams/input_event.hpp"

namespace qwel {

// The input a script command stands for, at instant at; nothing for the
// commands that are not inputs (wait, win, miss, again, dump).
std::optional<InputEvent> inputEventOf(Micros at, const Command& c);
// The script command that replays an event (one aimed at a target or the
// free point; a point event is recorded by what it hit).
Command commandOf(const InputEvent& e);

}  // namespace qwel
