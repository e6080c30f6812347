#include "board/board_store.hpp"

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
  const auto moved = c->run(Stmt::AcceptReplay, {t.id, t.revision, replay, std::int64_t{close ? 1 : 0},
                                                 static_cast<std::int64_t>(t.games + static_cast<int>(games.size()))});
  if (moved.empty()) return false;
  for (const NewGame& g : games) {
    const auto id = c->run(Stmt::AddGame, {t.id, std::int64_t{g.game}, t.player, std::int64_t{g.score},
                                           std::int64_t{g.flagged ? 1 : 0}, now});
    if (!g.flagged) c->run(Stmt::RaiseBest, {t.player, std::int64_t{g.score}, number(id.at(0).at(0))});
    else c->run(Stmt::MarkForReview, {number(id.at(0).at(0)), g.reasons});
  }
  tx.commit();
  return true;
}

Standing BoardStore::standing(const std::string& player) {
  auto c = pool_.take();
  const auto best = c->run(Stmt::BestOf, {player});
  if (best.empty()) return {};
  const std::int64_t score = number(best[0][0]);
  const auto above = c->run(Stmt::PlayersAbove, {score, number(best[0][1])});
  return {static_cast<int>(score), number(above.at(0).at(0)) + 1};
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
  if (clear) c->run(Stmt::RaiseBest, {*decided[0][0], number(decided[0][1]), game});
  tx.commit();
  return true;
}

BoardPage BoardStore::page(Stmt rows, Stmt count, int limit, std::int64_t offset) {
  auto c = pool_.take();
  BoardPage p;
  std::int64_t rank = offset;
  for (const SqlRow& r : c->run(rows, {std::int64_t{limit}, offset}))
    p.entries.push_back({++rank, *r[0], r[1], static_cast<int>(number(r[2]))});
  p.total = number(c->run(count, {}).at(0).at(0));
  return p;
}

BoardPage BoardStore::top(int limit, std::int64_t offset) { return page(Stmt::TopPage, Stmt::BoardSize, limit, offset); }

BoardPage BoardStore::flagged(int limit, std::int64_t offset) {
  return page(Stmt::FlaggedPage, Stmt::FlaggedCount, limit, offset);
}

}  // namespace qwel::board
