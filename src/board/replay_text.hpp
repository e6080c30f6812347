// A posted replay read as a script, with its inputs at their exact instants:
// what is compared between posts to the same ticket (the waits between
// inputs may be split or written otherwise; the instants may not).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/host/script.hpp"

namespace qwel::board {

struct TimedInput {
  std::int64_t atPicos;  // the exact sum of the waits before it
  std::string command;   // the command's own text
  bool operator==(const TimedInput&) const = default;
};

struct ReplayText {
  Script script;
  std::vector<TimedInput> inputs;  // every command but wait and dump
  std::int64_t endPicos = 0;       // the sum of all waits
};

// Reads a replay; throws Refusal (413 too_large, 422 bad_replay) for one over
// maxBytes, one that is not text (a NUL or other control byte, not UTF-8),
// one cut short (not ending with a newline), a bad line, or one without its
// seed and platform settings.
ReplayText readReplay(const std::string& text, std::size_t maxBytes);

enum class ReplayRelation {
  Repeat,    // next holds the accepted inputs or a prefix of them
  Extends,   // next holds them all and adds more, none before the accepted end
  Conflict,  // anything else
};
ReplayRelation relate(const ReplayText& accepted, const ReplayText& next);

}  // namespace qwel::board
