// What happens in the game, said by the game. GameScene emits each event
// from inside the handler that makes it happen, at that instant of the game
// clock, through the GameEvents it was given; GameHost hands them on to its
// observers (the feedback layer, the board's verifier, the bots, the board
// client's posting of the replay). Nobody outside the game has to compare
// its fields between steps to learn what happened.
//
// Emitting changes nothing: an observer reads the event and must not change
// the game, so dumps and replays are the same with observers and without.
//
// One release that completes a potion:   bandMet, potionCompleted, [newBest]
// One release that misses:               bandMissed, gameOver
// The new-game button (and start-up):    newGame
// The game service's better score:       recordAdopted
#pragma once

#include <cstdint>

#include "runtime/time.hpp"

namespace qwel {

// A release the game judged against the band being judged, with what the
// game knows of it.
struct JudgedRelease {
  Micros at = 0;     // the release's instant on the game clock
  int kind = 0;      // the potion's kind (1 to 4): the fill curve that filled it
  int band = 0;      // the band judged, 1 to 3: this is the potion's band-th release
  int bands = 0;     // the potion's bands (2 or 3); a met release of the last completes it
  double level = 0;  // the level judged: the liquid's height at the release
  // The band on the fill axis: from bandY to bandY + bandHeight, both ends included.
  double bandY = 0;
  double bandHeight = 0;
  // The pressing time (seconds the finger was down on this potion) at which
  // the kind's fill curve first reaches the level, and how far that lies
  // from the pressing time at which it reaches the band's middle: negative
  // early, positive late.
  double pressedSeconds = 0;
  double offsetSeconds = 0;
  // How fast the level rose as the finger came up, in fill-axis units per
  // second of pressing (0 once the glass is full).
  double fillSpeed = 0;

  double bandTop() const { return bandY + bandHeight; }
  double middle() const { return bandY + bandHeight / 2; }
  double halfWidth() const { return bandHeight / 2; }
};

struct PotionCompleted {
  Micros at = 0;
  std::int32_t score = 0;  // the game's score with this potion counted
};

// A completed potion beat the record: the new record is shown, stored and submitted.
struct NewBest {
  Micros at = 0;
  double record = 0;
  double previous = 0;
};

// The game is lost; the new-game button rises to the table.
struct GameOver {
  Micros at = 0;
  std::int32_t score = 0;  // the lost game's score
  double record = 0;       // the record as it stands
};

// A game begins (the first at start-up): the score is 0 and a potion arrives.
struct NewGame {
  Micros at = 0;
};

// The game service's score for the player was better, and became the record.
struct RecordAdopted {
  Micros at = 0;
  double record = 0;
  double previous = 0;
};

class GameEvents {
 public:
  virtual ~GameEvents() = default;
  virtual void bandMet(const JudgedRelease&) {}
  virtual void bandMissed(const JudgedRelease&) {}
  virtual void potionCompleted(const PotionCompleted&) {}
  virtual void newBest(const NewBest&) {}
  virtual void gameOver(const GameOver&) {}
  virtual void newGame(const NewGame&) {}
  virtual void recordAdopted(const RecordAdopted&) {}
};

}  // namespace qwel
