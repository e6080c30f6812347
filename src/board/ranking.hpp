// Ranks in bounded time at any size of the board. Each player's best is kept
// with its place on one ordering key (score first, then the earlier game), and
// rank_counts holds how many bests there are per score and, within a score,
// per range of game ids at three widths (4096, 4096^2 and 4096^3 ids). A
// rank is then the sum of the counts of the higher scores, of the whole
// ranges of earlier games of the same score at each width, and of the few
// bests in the last range: a few thousand index rows at most, however many
// players share a score. The counts move in the transaction that moves a
// best, always in one order, so concurrent posts cannot deadlock on them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/sql.hpp"

namespace qwel::board {

// The largest score and game id the ordering key holds (it is a 64-bit
// number: score * 2^44 - game id).
constexpr int kMaxRankedScore = (1 << 19) - 1;
constexpr std::int64_t kMaxRankedGameId = (std::int64_t{1} << 44) - 1;

// A best: its score and the game that scored it.
struct BestRow {
  int score = 0;
  std::int64_t gameId = 0;
};

// The ordering key: higher for a better best, so the board is its
// descending order.
std::int64_t placeOf(const BestRow& b);

// How many bests stand ahead of a best of score scored by game gameId (a
// higher score, or the same scored earlier), whether or not that best is on
// the board.
std::int64_t bestsAhead(SqlConnection& c, const BestRow& b);

// The player's best, read without taking it for update.
std::optional<BestRow> bestOf(SqlConnection& c, const std::string& player);

// In a write transaction: the player's best, held for update until the
// transaction ends (PostgreSQL locks the row; SQLite's write transaction is
// the only writer). Take it before any other row of the player's, so that
// two posts of one player wait for each other instead of deadlocking.
std::optional<BestRow> lockBest(SqlConnection& c, const std::string& player);

// In the write transaction that called lockBest and got old: makes the
// candidate, scored on ticket, the player's best when it beats old (a tie
// keeps the earlier game), moving the rank counts and marking which ticket
// holds the player's best (its replay is kept). True when it did.
bool raiseBest(SqlConnection& c, const std::string& player, std::optional<BestRow> old, const BestRow& candidate,
               const std::string& ticket);

// A position on the board to read on from, as clients pass it back
// ("SCORE.GAME": the last entry they have).
std::string cursorText(const BestRow& b);
std::optional<BestRow> cursorFrom(const std::string& text);

}  // namespace qwel::board
