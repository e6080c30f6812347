// Plays a posted replay headless with the game's own code, from start-up on
// its seed and platform, under caps on virtual and CPU time, and returns the
// games it proves: each game's score is the game's own `punteggio` at its
// game over, or at the replay's end for a game still running there.
//
// Implausible play is flagged, not refused: a game of at least
// kFlagMinPotions completed potions in which every release that met a band
// came within kFlagWindowMs of the instant the level reached the band's
// middle, which is what the `win` command and the perfect bot do and what a
// person's timing does not. A heuristic, not a proof.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "board/replay_text.hpp"
#include "runtime/time.hpp"

namespace qwel::board {

constexpr int kFlagMinPotions = 10;
constexpr double kFlagWindowMs = 1.0;

struct VerifyLimits {
  // The game time a replay may play, its waits and what win, miss and again
  // wait for together.
  Micros maxVirtual = 24LL * 3600 * kMicrosPerSecond;
  // The CPU time of the verifying thread.
  std::chrono::milliseconds maxCpu{10'000};
};

struct ProvenGame {
  int score = 0;
  bool flagged = false;
  bool operator==(const ProvenGame&) const = default;
};

struct Verification {
  std::vector<ProvenGame> games;  // in the order played
  bool endsInGameOver = false;    // false: the last game was still running at the end
};

// Throws Refusal: 422 replay_failed (a command gives up, an unknown element),
// 422 over_time_limit, 422 over_cpu_limit; 500 internal when the game's own
// files cannot be loaded from assets.
Verification verifyReplay(const ReplayText& replay, const std::string& assets, const VerifyLimits& limits);

}  // namespace qwel::board
