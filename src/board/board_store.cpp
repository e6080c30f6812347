#include "board/board_store.hpp"

#include <algorithm>

namespace qwel::board {

namespace {

std::int64_t number(const std::optional<std::string>& text) { return text ? std::stoll(*text) : 0; }

PlayerRow playerOf(const SqlRow& r) { return {*r[0], r[1], *r[2]}; }

}  // namespace

void BoardStore::addPlayer(const std::string& id, const std::string& tokenHash, std::int64_t now) {
  auto c = pool_.take();
  c->run(Stmt::AddPlayer, {id, tokenHash, now});
}

std::optional<PlayerRow> BoardStore::playerByTokenHash(const std::string& hash) {
  auto c = pool_.take();
  const auto rows = c->run(Stmt::PlayerByTokenHash, {hash});
  if (rows.empty()) return std::nullopt;
  return playerOf(rows[0]);
}

std::optional<PlayerRow> BoardStore::player(const std::string& id) {
  auto c = pool_.take();
  const auto rows = c->run(Stmt::PlayerById, {id});
  if (rows.empty()) return std::nullopt;
  return playerOf(rows[0]);
}

void BoardStore::setName(const std::string& id, const std::string& name) {
  auto c = pool_.take();
  c->run(Stmt::SetName, {id, name});
}

void BoardStore::addTicket(const TicketRow& t) {
  auto c = pool_.take();
  c->run(Stmt::AddTicket, {t.id, t.player, static_cast<std::int64_t>(t.seed), t.platform, t.issuedAt, t.expiresAt});
}

std::optional<TicketRow> BoardStore::ticket(const std::string& id) {
  auto c = pool_.take();
  const auto rows = c->run(Stmt::TicketById, {id});
  if (rows.empty()) return std::nullopt;
  const SqlRow& r = rows[0];
  TicketRow t;
  t.id = *r[0];
  t.player = *r[1];
  t.seed = static_cast<std::uint32_t>(number(r[2]));
  t.platform = *r[3];
  t.issuedAt = number(r[4]);
  t.expiresAt = number(r[5]);
  t.closed = number(r[6]) != 0;
  t.games = static_cast<int>(number(r[7]));
  t.accepted = r[8];
  t.revision = number(r[9]);
  return t;
}

bool BoardStore::acceptReplay(const TicketRow& t, const std::string& replay, bool close,
                              const std::vector<NewGame>& games, std::int64_t now) {
  auto c = pool_.take();
  Transaction tx(*c);
  // The player's best first, before the ticket, whenever it may move.
  const bool ranked = std::any_of(games.begin(), games.end(), [](const NewGame& g) { return !g.flagged; });
  const std::optional<BestRow> old = ranked ? lockBest(*c, t.player) : std::nullopt;
  const auto moved = c->run(Stmt::AcceptReplay, {t.id, t.revision, replay, std::int64_t{close ? 1 : 0},
                                                 static_cast<std::int64_t>(t.games + static_cast<int>(games.size()))});
  if (moved.empty()) return false;
  std::optional<BestRow> candidate;  // the post's best game: the highest score, the first played
  for (const NewGame& g : games) {
    const auto id = c->run(Stmt::AddGame, {t.id, std::int64_t{g.game}, t.player, std::int64_t{g.score},
                                           std::int64_t{g.flagged ? 1 : 0}, now});
    if (!g.flagged && (!candidate || g.score > candidate->score)) candidate = BestRow{g.score, number(id.at(0).at(0))};
    if (g.flagged) c->run(Stmt::MarkForReview, {number(id.at(0).at(0)), g.reasons});
  }
  if (candidate) raiseBest(*c, t.player, old, *candidate, t.id);
  tx.commit();
  return true;
}

Standing BoardStore::standing(const std::string& player) {
  auto c = pool_.take();
  const std::optional<BestRow> best = bestOf(*c, player);
  if (!best) return {};
  return {best->score, bestsAhead(*c, *best) + 1};
}

std::vector<int> BoardStore::scoresUnderReview(const std::string& player) {
  auto c = pool_.take();
  std::vector<int> out;
  for (const SqlRow& r : c->run(Stmt::PlayerUnderReview, {player})) out.push_back(static_cast<int>(number(r[0])));
  return out;
}

std::vector<GameUnderReview> BoardStore::underReview(int limit) {
  auto c = pool_.take();
  std::vector<GameUnderReview> out;
  for (const SqlRow& r : c->run(Stmt::UnderReview, {std::int64_t{limit}}))
    out.push_back({number(r[0]), *r[1], r[2], static_cast<int>(number(r[3])), *r[4], static_cast<int>(number(r[5])),
                   number(r[6]), r[7].value_or("")});
  return out;
}

bool BoardStore::decideReview(std::int64_t game, bool clear) {
  auto c = pool_.take();
  Transaction tx(*c);
  const auto decided =
      c->run(Stmt::ReviewGame, {game, std::string(clear ? "cleared" : "rejected"), std::int64_t{clear ? 0 : 1}});
  if (decided.empty()) return false;
  if (clear) {
    const std::string& player = *decided[0][0];
    raiseBest(*c, player, lockBest(*c, player), {static_cast<int>(number(decided[0][1])), game}, *decided[0][2]);
  }
  tx.commit();
  return true;
}

namespace {

// Entries from rows of (player, name, score, game id), ranked on from rank.
void addEntries(BoardPage& p, const std::vector<SqlRow>& rows, std::int64_t rank) {
  for (const SqlRow& r : rows) {
    p.entries.push_back({rank, *r[0], r[1], static_cast<int>(number(r[2]))});
    ++rank;
  }
}

// Rows of a page asked with one more than limit: the extra one only says
// that more follow.
void endPage(BoardPage& p, std::vector<SqlRow> rows, std::size_t limit, std::int64_t firstRank) {
  const bool more = rows.size() > limit;
  rows.resize(std::min(rows.size(), limit));
  addEntries(p, rows, firstRank);
  if (more && !rows.empty())
    p.next = cursorText({static_cast<int>(number(rows.back()[2])), number(rows.back()[3])});
}

std::int64_t boardSize(SqlConnection& c) { return number(c.run(Stmt::BoardSize, {}).at(0).at(0)); }

}  // namespace

BoardPage BoardStore::top(int limit, std::int64_t offset) {
  auto c = pool_.take();
  BoardPage p;
  endPage(p, c->run(Stmt::TopPage, {std::int64_t{limit} + 1, offset}), static_cast<std::size_t>(limit), offset + 1);
  p.total = boardSize(*c);
  return p;
}

BoardPage BoardStore::topAfter(int limit, const BestRow& after) {
  auto c = pool_.take();
  BoardPage p;
  // Every best up to and including the cursor's own stands ahead.
  const std::int64_t ahead = bestsAhead(*c, {after.score, after.gameId + 1});
  endPage(p, c->run(Stmt::TopAfter, {placeOf(after), std::int64_t{limit} + 1}), static_cast<std::size_t>(limit),
          ahead + 1);
  p.total = boardSize(*c);
  return p;
}

BoardPage BoardStore::around(const std::string& player, int span) {
  auto c = pool_.take();
  BoardPage p;
  p.total = boardSize(*c);
  const std::optional<BestRow> best = bestOf(*c, player);
  if (!best) return p;
  const std::int64_t rank = bestsAhead(*c, *best) + 1;
  const std::int64_t place = placeOf(*best);
  std::vector<SqlRow> above = c->run(Stmt::TopBefore, {place, std::int64_t{span}});
  std::reverse(above.begin(), above.end());
  addEntries(p, above, rank - static_cast<std::int64_t>(above.size()));
  // The player's own entry and those below it, from just above its place.
  endPage(p, c->run(Stmt::TopAfter, {place + 1, std::int64_t{span} + 2}), static_cast<std::size_t>(span) + 1, rank);
  return p;
}

BoardPage BoardStore::flagged(int limit, std::int64_t offset) {
  auto c = pool_.take();
  BoardPage p;
  addEntries(p, c->run(Stmt::FlaggedPage, {std::int64_t{limit}, offset}), offset + 1);
  p.total = number(c->run(Stmt::FlaggedCount, {}).at(0).at(0));
  return p;
}

int BoardStore::deleteUnusedTickets(std::int64_t before, int limit) {
  auto c = pool_.take();
  return static_cast<int>(c->run(Stmt::DeleteUnusedTickets, {before, std::int64_t{limit}}).size());
}

int BoardStore::dropStaleReplays(std::int64_t before, int limit) {
  auto c = pool_.take();
  return static_cast<int>(c->run(Stmt::DropStaleReplays, {before, std::int64_t{limit}}).size());
}

void BoardStore::boundLog(std::uintmax_t bytes) {
  auto c = pool_.take();
  c->boundLog(bytes);
}

}  // namespace qwel::board
