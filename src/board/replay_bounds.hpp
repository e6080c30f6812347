// What a real session can hold, checked before a replay is played: no more
// game time than has passed since its ticket was issued (with a stated
// slack), and no more inputs than a real game makes in its game time. A
// replay that claims more is refused without being played, and one whose
// `win`, `miss` or `again` only reach past the ticket's time while playing
// is stopped there by the verifier.
#pragma once

#include <cstdint>

#include "board/replay_text.hpp"
#include "runtime/time.hpp"

namespace qwel::board {

// The slack a session's game time is given beyond its ticket's age: a fixed
// part for the client's wait for its ticket before the first frame, the
// second the ticket's time is kept to and servers' clocks that differ, and a
// share of the age for a device clock that runs fast.
constexpr std::int64_t kClockSlackSeconds = 60;
constexpr double kClockRateSlack = 0.01;

// A game's inputs come from a finger (a press and a release per band, a
// click per new game) and the accelerometer (at most 20 readings a second on
// every front end): 40 a second of game time is more than either makes, and
// the base allows for a session's few answers at start-up.
constexpr double kMostInputsPerSecond = 40;
constexpr std::int64_t kInputsAnySession = 200;

// The game time a session on a ticket issued at issuedAt may have played by
// now (Unix seconds), with the slack given.
Micros gameTimeAllowed(std::int64_t issuedAt, std::int64_t now, std::int64_t slackSeconds = kClockSlackSeconds);

// Throws Refusal 422 over_ticket_age when the replay's waits alone pass the
// allowance, and 422 too_many_inputs when it holds more inputs than its game
// time allows.
void checkReplayBounds(const ReplayText& replay, Micros allowed);

}  // namespace qwel::board
