// The neutral input of every front end: what happened and when, whatever
// platform it came from. A backend turns its platform's events into these;
// the host dispatches each at its own instant and records it for the replay.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/host/script.hpp"
#include "runtime/geometry.hpp"
#include "runtime/time.hpp"
#include "seams/picture.hpp"
#include "seams/services.hpp"

namespace qwel {

struct InputEvent {
  enum class Kind {
    Press, Release, Click, Tilt, Deactivate, Activate,
    // Answers of the platform services and the picture loader.
    GcAuth, GcScore, GcNoScore, PgSignIn, PgScores, PictureLoaded, PictureFailed, ShareDone,
  };
  Micros at = 0;
  Kind kind = Kind::Press;
  // Press, release, click: a finger at a stage point (a live pointer), or on
  // the centre of the element target names (a dotted path, or a name); with
  // neither, on the free point, where no button lies.
  std::optional<Point> point;
  std::string target;              // PgScores: the leaderboard
  double number = 0;               // Tilt: x in g; GcScore: the local player's score
  std::vector<std::string> texts;  // PgScores: the entries' display texts
  // A live client's own answer, passed to the game as it came; a scripted
  // answer has none, and the host makes it as the sim's doubles would.
  std::shared_ptr<const ScoresLoaded> scores;  // PgScores
  std::optional<Picture> picture;              // PictureLoaded
};

bool isAnswer(InputEvent::Kind k);

// The input a script command stands for, at instant at; nothing for the
// commands that are not inputs (wait, win, miss, again, dump).
std::optional<InputEvent> inputEventOf(Micros at, const Command& c);
// The script command that replays an event (one aimed at a target or the
// free point; a point event is recorded by what it hit).
Command commandOf(const InputEvent& e);

}  // namespace qwel
