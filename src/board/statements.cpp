// Every statement the board runs. Both engines read the same texts (SQLite
// as ?N for $N); the schema that they need is in schema.cpp.

#include "board/sql.hpp"

namespace qwel::board {

const char* statementText(Stmt s) {
  switch (s) {
    case Stmt::AddPlayer: return "INSERT INTO players (id, token_hash, created_at) VALUES ($1, $2, $3)";
    case Stmt::PlayerByTokenHash: return "SELECT id, name, token_hash FROM players WHERE token_hash = $1";
    case Stmt::PlayerById: return "SELECT id, name, token_hash FROM players WHERE id = $1";
    case Stmt::SetName: return "UPDATE players SET name = $2 WHERE id = $1";
    case Stmt::AddTicket:
      return "INSERT INTO tickets (id, player, seed, platform, issued_at, expires_at) VALUES ($1, $2, $3, $4, $5, $6)";
    case Stmt::TicketById:
      return "SELECT id, player, seed, platform, issued_at, expires_at, closed, games, accepted, revision "
             "FROM tickets WHERE id = $1";
    // Only the post that read the ticket's present revision may move it on:
    // a concurrent post to the same ticket finds no row.
    case Stmt::AcceptReplay:
      return "UPDATE tickets SET accepted = $3, closed = $4, games = $5, revision = revision + 1 "
             "WHERE id = $1 AND revision = $2 RETURNING revision";
    case Stmt::AddGame:
      return "INSERT INTO games (ticket, game_no, player, score, flagged, recorded_at) "
             "VALUES ($1, $2, $3, $4, $5, $6) RETURNING id";
    // A tie keeps the earlier game.
    case Stmt::RaiseBest:
      return "INSERT INTO bests (player, score, game_id) VALUES ($1, $2, $3) "
             "ON CONFLICT (player) DO UPDATE SET score = excluded.score, game_id = excluded.game_id "
             "WHERE excluded.score > bests.score";
    case Stmt::BestOf: return "SELECT score, game_id FROM bests WHERE player = $1";
    case Stmt::PlayersAbove:
      return "SELECT count(*) FROM bests WHERE score > $1 OR (score = $1 AND game_id < $2)";
    case Stmt::TopPage:
      return "SELECT b.player, p.name, b.score FROM bests b JOIN players p ON p.id = b.player "
             "ORDER BY b.score DESC, b.game_id ASC LIMIT $1 OFFSET $2";
    case Stmt::BoardSize: return "SELECT count(*) FROM bests";
    case Stmt::FlaggedPage:
      return "SELECT g.player, p.name, g.score FROM games g JOIN players p ON p.id = g.player "
             "WHERE g.flagged = 1 ORDER BY g.score DESC, g.id ASC LIMIT $1 OFFSET $2";
    case Stmt::FlaggedCount: return "SELECT count(*) FROM games WHERE flagged = 1";
    // Games the plausibility model doubted wait for a reviewer, kept off the board.
    case Stmt::MarkForReview: return "UPDATE games SET reasons = $2, review = 'pending' WHERE id = $1";
    case Stmt::UnderReview:
      return "SELECT g.id, g.player, p.name, g.score, g.ticket, g.game_no, g.recorded_at, g.reasons "
             "FROM games g JOIN players p ON p.id = g.player WHERE g.review = 'pending' "
             "ORDER BY g.score DESC, g.id ASC LIMIT $1";
    // A reviewer's decision, taken once: cleared onto the board or kept off.
    case Stmt::ReviewGame:
      return "UPDATE games SET review = $2, flagged = $3 WHERE id = $1 AND review = 'pending' RETURNING player, score";
    case Stmt::PlayerUnderReview:
      return "SELECT score FROM games WHERE player = $1 AND review = 'pending' ORDER BY score DESC LIMIT 10";
    case Stmt::Count_: break;
  }
  return "";
}

ConnectionPool::Lease ConnectionPool::take() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<SqlConnection> c = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(c));
    }
  }
  return Lease(*this, make_());
}

void ConnectionPool::giveBack(std::unique_ptr<SqlConnection> c) {
  if (!c || !c->healthy()) return;
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(c));
}

}  // namespace qwel::board
