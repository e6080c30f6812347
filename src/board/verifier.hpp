// Plays a posted replay headless with the game's own code, from start-up on
// its seed and platform, under caps on virtual and CPU time, and returns the
// games it proves: each game's score is the game's own `punteggio` at its
// game over, or at the replay's end for a game still running there.
//
// Implausible play is flagged, not refused: each game's releases are put to
// the plausibility model (plausibility.hpp), and a game it doubts is kept
// under review with the model's reasons.
//
// A session's verification can be kept and carried on: a later replay of
// the same session that only adds inputs after the end of the one played is
// played from there, not from start-up again.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/replay_text.hpp"
#include "runtime/time.hpp"

namespace qwel::board {

struct VerifyLimits {
  // The game time a replay may play, its waits and what win, miss and again
  // wait for together.
  Micros maxVirtual = 24LL * 3600 * kMicrosPerSecond;
  // The game time the replay's ticket has room for (its age and a slack);
  // past it the replay is refused as faster than the clock.
  std::optional<Micros> maxGameTime;
  // The CPU time of the verifying thread, for one call.
  std::chrono::milliseconds maxCpu{2'000};
};

struct ProvenGame {
  int score = 0;
  bool flagged = false;
  std::string reasons;  // why it is flagged, for a reviewer
  // What a game proves is its score and whether it is doubted; the reasons
  // are words about it.
  bool operator==(const ProvenGame& o) const { return score == o.score && flagged == o.flagged; }
};

struct Verification {
  std::vector<ProvenGame> games;  // in the order played
  bool endsInGameOver = false;    // false: the last game was still running at the end
  std::size_t inputsPlayed = 0;   // by this call: what it cost
};

// Throws Refusal: 422 replay_failed (a command gives up, an unknown element),
// 422 over_time_limit, 422 over_ticket_age, 422 over_cpu_limit; 500 internal
// when the game's own files cannot be loaded from assets.
Verification verifyReplay(const ReplayText& replay, const std::string& assets, const VerifyLimits& limits);

// One session's verification, kept between its posts.
class SessionVerification {
 public:
  // Loads the game for the replay's settings (throws as verifyReplay).
  SessionVerification(const ReplayText& first, const std::string& assets);
  ~SessionVerification();
  SessionVerification(const SessionVerification&) = delete;
  SessionVerification& operator=(const SessionVerification&) = delete;

  // Plays the replay: the whole of it the first time; after that only what
  // it adds to the replay played before, which it must extend (relate() says
  // Extends) with plain inputs only (see resumable()). Throws as
  // verifyReplay; after a throw the verification is spent.
  Verification play(const ReplayText& replay, const VerifyLimits& limits);
  // Whether play() may carry on from here with a longer replay: the played
  // replay held only waits, dumps and inputs (no win, miss or again, whose
  // own waits make its instants differ from the clock's).
  bool resumable() const;
  // The inputs played so far, and the game time reached.
  std::size_t inputsPlayed() const;
  Micros gameTime() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether every command of the replay is a wait, a dump or a plain input.
bool plainInputsOnly(const ReplayText& replay);

}  // namespace qwel::board
