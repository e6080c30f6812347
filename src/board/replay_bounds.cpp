#include "board/replay_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/host/script.hpp"
#include "board/refusal.hpp"

namespace qwel::board {

Micros gameTimeAllowed(std::int64_t issuedAt, std::int64_t now, std::int64_t slackSeconds) {
  const double age = static_cast<double>(std::max<std::int64_t>(0, now - issuedAt));
  return secondsToMicros(age * (1 + kClockRateSlack) + static_cast<double>(slackSeconds));
}

void checkReplayBounds(const ReplayText& replay, Micros allowed) {
  const Micros waited = replay.endPicos / kPicosPerMicro;
  if (waited > allowed)
    throw Refusal(422, "over_ticket_age",
                  "the replay waits " + std::to_string(waited / kMicrosPerSecond) +
                      " s of game time, more than has passed since its ticket was issued (" +
                      std::to_string(allowed / kMicrosPerSecond) + " s, with the slack for clocks)");
  const double seconds = microsToSeconds(waited);
  const auto most = static_cast<std::int64_t>(std::floor(seconds * kMostInputsPerSecond)) + kInputsAnySession;
  if (static_cast<std::int64_t>(replay.inputs.size()) > most)
    throw Refusal(422, "too_many_inputs",
                  "the replay holds " + std::to_string(replay.inputs.size()) + " inputs in " +
                      std::to_string(static_cast<std::int64_t>(seconds)) +
                      " s of game time; a real game holds at most " + std::to_string(most));
}

}  // namespace qwel::board
