/*
 * Translates between script commands and input events through one table of kind pairs, read from
 * the command side by inputEventOf and from the event side by commandOf.
 */
#include "app/host/input_event.hpp"

#include <array>
#include <utility>

namespace qwel {

namespace {
using K = InputEvent::Kind;
using C = Command::Kind;
// The size is written by hand: with fewer pairs than it says, the rest would be zero-filled and
// match as real ones.
constexpr std::array<std::pair<C, K>, 14> kKinds{{
    {C::Press, K::Press}, {C::Release, K::Release}, {C::Click, K::Click}, {C::Tilt, K::Tilt},
    {C::Deactivate, K::Deactivate}, {C::Activate, K::Activate}, {C::GcAuth, K::GcAuth}, {C::GcScore, K::GcScore},
    {C::GcNoScore, K::GcNoScore}, {C::PgSignIn, K::PgSignIn}, {C::PgScores, K::PgScores},
    {C::PictureLoaded, K::PictureLoaded}, {C::PictureFailed, K::PictureFailed}, {C::ShareDone, K::ShareDone},
}};
}  // namespace

// Answers are told by exclusion, so a new kind counts as one unless it is named here.
bool isAnswer(InputEvent::Kind k) {
  return k != K::Press && k != K::Release && k != K::Click && k != K::Tilt && k != K::Deactivate && k != K::Activate;
}

std::optional<InputEvent> inputEventOf(Micros at, const Command& c) {
  for (const auto& [command, kind] : kKinds)
    if (command == c.kind) return InputEvent{at, kind, std::nullopt, c.name, c.number, c.texts, nullptr, std::nullopt};
  return std::nullopt;
}

Command commandOf(const InputEvent& e) {
  Command c{C::Press, 0, e.target, e.number, e.texts};
  for (const auto& [command, kind] : kKinds)
    if (kind == e.kind) c.kind = command;
  // A live answer carries its data in scores, so board and texts are taken from there; a scripted
  // one keeps target and texts.
  if (e.kind == K::PgScores && e.scores) {
    c.texts.clear();
    for (const ScoreEntry& entry : e.scores->entries) c.texts.push_back(entry.displayScore);
    c.name = e.scores->board;
  }
  return c;
}

}  // namespace qwel
