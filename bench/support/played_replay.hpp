// Replays as the game's own replay writer makes them, of sessions played on
// the sim front end: for the board's tests and benchmark.
#pragma once

#include <cstdint>
#include <functional>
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

// The same with each release's timing drawn: given the band's edges in ms
// around the instant the level reaches its middle (pressing time), the
// release's offset from that instant (it is rounded to a whole ms).
using ReleaseTiming = std::function<double(double earliestMs, double latestMs)>;
std::string playedReplay(const std::string& assets, std::uint32_t seed, const std::string& platform,
                         const std::vector<PlayedGame>& games, const ReleaseTiming& timing);

// A person's timing: a normal spread of sigma ms around the middle, drawn
// again when it would miss the band (so that the game lasts as asked).
ReleaseTiming personsTiming(double sigma, std::uint64_t seed);
// A bot's: evenly within ms either side of the middle.
ReleaseTiming evenTiming(double ms, std::uint64_t seed);

}  // namespace qwel::support
