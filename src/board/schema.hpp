// The board's schema as numbered migrations, the same for both engines but
// for the spelling of an auto-numbered key. Run at start, each in its own
// transaction, recorded in schema_migrations; several servers starting at
// once apply each migration once.
#pragma once

#include <string>
#include <vector>

namespace qwel::board {

struct Migration {
  int version;
  // "@SERIAL@" stands for the engine's auto-numbered key; a statement
  // "@RANK_COUNTS@" for those of rankCountsFromBests.
  std::vector<std::string> statements;
};

// Statements that fill an empty rank_counts from the bests there are.
const std::vector<std::string>& rankCountsFromBests();

const std::vector<Migration>& migrations();

// The statements of m for an engine whose auto-numbered key is spelled serial.
std::vector<std::string> statementsFor(const Migration& m, const std::string& serial);

}  // namespace qwel::board
