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
    case Stmt::BestOf: return "SELECT score, game_id FROM bests WHERE player = $1";
    // SQLite reads it without FOR UPDATE: its write transaction is the only writer.
    case Stmt::LockBest: return "SELECT score, game_id FROM bests WHERE player = $1 FOR UPDATE";
    case Stmt::InsertBest:
      return "INSERT INTO bests (player, score, game_id, place) VALUES ($1, $2, $3, $4) "
             "ON CONFLICT (player) DO NOTHING RETURNING player";
    case Stmt::UpdateBest: return "UPDATE bests SET score = $2, game_id = $3, place = $4 WHERE player = $1";
    case Stmt::MarkBestTicket: return "UPDATE tickets SET holds_best = 1 WHERE id = $1";
    case Stmt::UnmarkBestTicket:
      return "UPDATE tickets SET holds_best = 0 WHERE id = (SELECT ticket FROM games WHERE id = $1)";
    case Stmt::AddRankCounts4:
      return "INSERT INTO rank_counts (width, score, slot, n) VALUES ($1, $2, $3, $4), ($5, $6, $7, $8), "
             "($9, $10, $11, $12), ($13, $14, $15, $16) "
             "ON CONFLICT (width, score, slot) DO UPDATE SET n = rank_counts.n + excluded.n";
    case Stmt::AddRankCounts8:
      return "INSERT INTO rank_counts (width, score, slot, n) VALUES ($1, $2, $3, $4), ($5, $6, $7, $8), "
             "($9, $10, $11, $12), ($13, $14, $15, $16), ($17, $18, $19, $20), ($21, $22, $23, $24), "
             "($25, $26, $27, $28), ($29, $30, $31, $32) "
             "ON CONFLICT (width, score, slot) DO UPDATE SET n = rank_counts.n + excluded.n";
    // The bests ahead of a score and game (ranking.hpp): a higher score, then
    // earlier games of the score, widest ranges first, and the single bests of
    // the narrowest range on the ordering key.
    case Stmt::RankAhead:
      return "SELECT (SELECT coalesce(sum(n), 0) FROM rank_counts WHERE width = 0 AND score > $1) "
             "+ (SELECT coalesce(sum(n), 0) FROM rank_counts WHERE width = 3 AND score = $1 AND slot < $2) "
             "+ (SELECT coalesce(sum(n), 0) FROM rank_counts WHERE width = 2 AND score = $1 AND slot >= $3 AND slot < $4) "
             "+ (SELECT coalesce(sum(n), 0) FROM rank_counts WHERE width = 1 AND score = $1 AND slot >= $5 AND slot < $6) "
             "+ (SELECT count(*) FROM bests WHERE place > $7 AND place <= $8)";
    // The offset is capped by the API; players are joined after it.
    case Stmt::TopPage:
      return "SELECT b.player, p.name, b.score, b.game_id FROM "
             "(SELECT player, score, game_id, place FROM bests ORDER BY place DESC LIMIT $1 OFFSET $2) b "
             "JOIN players p ON p.id = b.player ORDER BY b.place DESC";
    case Stmt::TopAfter:
      return "SELECT b.player, p.name, b.score, b.game_id FROM bests b JOIN players p ON p.id = b.player "
             "WHERE b.place < $1 ORDER BY b.place DESC LIMIT $2";
    // Nearest first.
    case Stmt::TopBefore:
      return "SELECT b.player, p.name, b.score, b.game_id FROM bests b JOIN players p ON p.id = b.player "
             "WHERE b.place > $1 ORDER BY b.place ASC LIMIT $2";
    case Stmt::BoardSize: return "SELECT coalesce(sum(n), 0) FROM rank_counts WHERE width = 0";
    case Stmt::FlaggedPage:
      return "SELECT g.player, p.name, g.score FROM games g JOIN players p ON p.id = g.player "
             "WHERE g.flagged = 1 ORDER BY g.score DESC, g.id ASC LIMIT $1 OFFSET $2";
    case Stmt::FlaggedCount: return "SELECT count(*) FROM games WHERE flagged = 1";
    // Housekeeping, a batch at a time. A ticket that recorded no game and has
    // expired can never be used; a replay that holds no best and no flagged
    // game is needed only to answer repeats, which its ticket takes no more.
    case Stmt::DeleteUnusedTickets:
      return "DELETE FROM tickets WHERE id IN "
             "(SELECT id FROM tickets WHERE games = 0 AND expires_at < $1 LIMIT $2) RETURNING id";
    case Stmt::DropStaleReplays:
      return "UPDATE tickets SET accepted = NULL WHERE id IN "
             "(SELECT t.id FROM tickets t WHERE t.accepted IS NOT NULL AND t.holds_best = 0 AND t.expires_at < $1 "
             "AND NOT EXISTS (SELECT 1 FROM games g WHERE g.ticket = t.id AND g.flagged <> 0) LIMIT $2) RETURNING id";
    // Games the plausibility model doubted wait for a reviewer, kept off the board.
    case Stmt::MarkForReview: return "UPDATE games SET reasons = $2, review = 'pending' WHERE id = $1";
    case Stmt::UnderReview:
      return "SELECT g.id, g.player, p.name, g.score, g.ticket, g.game_no, g.recorded_at, g.reasons "
             "FROM games g JOIN players p ON p.id = g.player WHERE g.review = 'pending' "
             "ORDER BY g.score DESC, g.id ASC LIMIT $1";
    // A reviewer's decision, taken once: cleared onto the board or kept off.
    case Stmt::ReviewGame:
      return "UPDATE games SET review = $2, flagged = $3 WHERE id = $1 AND review = 'pending' RETURNING player, score, ticket";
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
