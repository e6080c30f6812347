// Replays as the game's own replay writer makes them, of sessions played on
// the sim front end: for the board's tests and benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qwel::support {

struct PlayedGame {
  int potions;        // completed before the game's end
  bool lost = true;   // ended by a missed release; false: still running at the end
};

// A session on seed and platform ("android", "ios") playing games in turn
// (clicking new game after each lost one), every release timingMs after the
// instant the level reaches the band's middle (0: the perfect bot's timing).
std::string playedReplay(const std::string& assets, std::uint32_t seed, const std::string& platform,
                         const std::vector<PlayedGame>& games, double timingMs = 7);

}  // namespace qwel::support
