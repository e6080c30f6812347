// `qwel-board review`: the reviewer's command for games the plausibility
// model kept off the board. `list` shows them with the model's reasons,
// best first; `clear ID...` puts games on the board as any verified game;
// `reject ID...` keeps them off for good. The database is named as for the
// server (--data-dir, --postgres).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qwel::board {

// The exit status: 0, 1 when a game named is not under review or the
// database cannot be opened, 2 for a bad command line.
int runReview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string reviewUsage();

}  // namespace qwel::board
