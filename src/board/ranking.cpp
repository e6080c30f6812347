#include "board/ranking.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace qwel::board {

namespace {

constexpr int kGameBits = 44;
constexpr int kDigitBits = 12;  // each width of game-id range is 4096 times the one below
constexpr int kWidths = 3;

std::int64_t number(const std::optional<std::string>& text) { return text ? std::stoll(*text) : 0; }

// The slot, at a width (1..3), of the range of game ids that holds id.
std::int64_t slotOf(std::int64_t gameId, int width) { return gameId >> (kDigitBits * width); }

// A position just after the last game id is one too: what stands ahead of
// it is every best of its score.
void checkRanked(const BestRow& b, std::int64_t gameIdPast = kMaxRankedGameId) {
  if (b.score < 0 || b.score > kMaxRankedScore || b.gameId < 1 || b.gameId > gameIdPast)
    throw std::out_of_range("a best outside the board's ordering key: score " + std::to_string(b.score) + ", game " +
                            std::to_string(b.gameId));
}

// One row of rank_counts and how much it moves.
struct CountMove {
  std::int64_t width, score, slot, delta;
  auto key() const { return std::array{width, score, slot}; }
};

void addMoves(std::vector<CountMove>& moves, const BestRow& b, std::int64_t delta) {
  moves.push_back({0, b.score, 0, delta});  // the score's whole count
  for (int w = 1; w <= kWidths; ++w) moves.push_back({w, b.score, slotOf(b.gameId, w), delta});
}

// Moves the counts in one statement, in one order for every transaction, so
// that the row locks it takes cannot cycle.
void applyMoves(SqlConnection& c, std::vector<CountMove> moves) {
  std::sort(moves.begin(), moves.end(), [](const CountMove& a, const CountMove& b) { return a.key() < b.key(); });
  std::vector<SqlValue> values;
  for (const CountMove& m : moves) values.insert(values.end(), {m.width, m.score, m.slot, m.delta});
  c.run(moves.size() == 4 ? Stmt::AddRankCounts4 : Stmt::AddRankCounts8, values);
}

std::optional<BestRow> bestFrom(const std::vector<SqlRow>& rows) {
  if (rows.empty()) return std::nullopt;
  return BestRow{static_cast<int>(number(rows[0][0])), number(rows[0][1])};
}

}  // namespace

std::int64_t placeOf(const BestRow& b) {
  checkRanked(b);
  return (static_cast<std::int64_t>(b.score) << kGameBits) - b.gameId;
}

std::int64_t bestsAhead(SqlConnection& c, const BestRow& b) {
  checkRanked(b, kMaxRankedGameId + 1);
  const std::int64_t g = b.gameId;
  // Earlier games of the same score: whole ranges at the widest width, then
  // the whole ranges inside the widest range that holds g, and so on down to
  // the single bests of g's narrowest range, counted on the ordering key.
  const std::int64_t narrowStart = slotOf(g, 1) << kDigitBits;
  const std::int64_t top = static_cast<std::int64_t>(b.score) << kGameBits;
  const auto rows = c.run(Stmt::RankAhead, {std::int64_t{b.score}, slotOf(g, 3), slotOf(g, 3) << kDigitBits,
                                            slotOf(g, 2), slotOf(g, 2) << kDigitBits, slotOf(g, 1), top - g,
                                            top - narrowStart});
  return number(rows.at(0).at(0));
}

std::optional<BestRow> bestOf(SqlConnection& c, const std::string& player) {
  return bestFrom(c.run(Stmt::BestOf, {player}));
}

std::optional<BestRow> lockBest(SqlConnection& c, const std::string& player) {
  return bestFrom(c.run(Stmt::LockBest, {player}));
}

bool raiseBest(SqlConnection& c, const std::string& player, std::optional<BestRow> old, const BestRow& candidate,
               const std::string& ticket) {
  const std::int64_t place = placeOf(candidate);
  if (!old) {
    // A first best; another post of the player's may have made one meanwhile
    // (PostgreSQL waits for it here), which is then the one to beat.
    if (!c.run(Stmt::InsertBest, {player, std::int64_t{candidate.score}, candidate.gameId, place}).empty()) {
      std::vector<CountMove> moves;
      addMoves(moves, candidate, +1);
      applyMoves(c, moves);
      c.run(Stmt::MarkBestTicket, {ticket});
      return true;
    }
    old = lockBest(c, player);
    if (!old) throw std::logic_error("a best that was there is gone");
  }
  if (candidate.score <= old->score) return false;
  c.run(Stmt::UpdateBest, {player, std::int64_t{candidate.score}, candidate.gameId, place});
  std::vector<CountMove> moves;
  addMoves(moves, *old, -1);
  addMoves(moves, candidate, +1);
  applyMoves(c, moves);
  c.run(Stmt::UnmarkBestTicket, {old->gameId});
  c.run(Stmt::MarkBestTicket, {ticket});
  return true;
}

std::string cursorText(const BestRow& b) { return std::to_string(b.score) + "." + std::to_string(b.gameId); }

std::optional<BestRow> cursorFrom(const std::string& text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) return std::nullopt;
  BestRow b;
  const char* end = text.data() + text.size();
  const auto [scoreEnd, e1] = std::from_chars(text.data(), text.data() + dot, b.score);
  const auto [gameEnd, e2] = std::from_chars(text.data() + dot + 1, end, b.gameId);
  if (e1 != std::errc() || scoreEnd != text.data() + dot || e2 != std::errc() || gameEnd != end) return std::nullopt;
  if (b.score < 0 || b.score > kMaxRankedScore || b.gameId < 1 || b.gameId > kMaxRankedGameId) return std::nullopt;
  return b;
}

}  // namespace qwel::board
