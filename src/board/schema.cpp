#include "board/schema.hpp"

namespace qwel::board {

const std::vector<Migration>& migrations() {
  static const std::vector<Migration> all{
      {1,
       {
           "CREATE TABLE players (id TEXT PRIMARY KEY, token_hash TEXT NOT NULL UNIQUE, name TEXT, "
           "created_at BIGINT NOT NULL)",
           "CREATE TABLE tickets (id TEXT PRIMARY KEY, player TEXT NOT NULL REFERENCES players (id), "
           "seed BIGINT NOT NULL, platform TEXT NOT NULL, issued_at BIGINT NOT NULL, expires_at BIGINT NOT NULL, "
           "closed INTEGER NOT NULL DEFAULT 0, games INTEGER NOT NULL DEFAULT 0, accepted TEXT, "
           "revision BIGINT NOT NULL DEFAULT 0)",
           "CREATE INDEX tickets_player ON tickets (player)",
           // A game of a ticket is recorded once, whatever posts race.
           "CREATE TABLE games (id @SERIAL@, ticket TEXT NOT NULL REFERENCES tickets (id), "
           "game_no INTEGER NOT NULL, player TEXT NOT NULL REFERENCES players (id), score INTEGER NOT NULL, "
           "flagged INTEGER NOT NULL, recorded_at BIGINT NOT NULL, UNIQUE (ticket, game_no))",
           "CREATE INDEX games_flagged ON games (score DESC, id) WHERE flagged = 1",
           // Each player's best unflagged game: the board.
           "CREATE TABLE bests (player TEXT PRIMARY KEY REFERENCES players (id), score INTEGER NOT NULL, "
           "game_id BIGINT NOT NULL REFERENCES games (id))",
           "CREATE INDEX bests_order ON bests (score DESC, game_id)",
       }},
      // Doubted games under review: why, and what the reviewer decided
      // ('pending', 'cleared', 'rejected'; none for a game never doubted).
      {2,
       {
           "ALTER TABLE games ADD COLUMN reasons TEXT",
           "ALTER TABLE games ADD COLUMN review TEXT",
           "UPDATE games SET review = 'pending', reasons = 'flagged before reviews' WHERE flagged = 1",
           "CREATE INDEX games_under_review ON games (player) WHERE review = 'pending'",
       }},
  };
  return all;
}

std::vector<std::string> statementsFor(const Migration& m, const std::string& serial) {
  std::vector<std::string> out;
  for (std::string s : m.statements) {
    for (std::size_t at; (at = s.find("@SERIAL@")) != std::string::npos;) s.replace(at, 8, serial);
    out.push_back(s);
  }
  return out;
}

}  // namespace qwel::board
