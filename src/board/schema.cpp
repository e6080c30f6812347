#include "board/schema.hpp"

namespace qwel::board {

const std::vector<std::string>& rankCountsFromBests() {
  static const std::vector<std::string> fill{
      "INSERT INTO rank_counts (width, score, slot, n) SELECT 0, score, 0, count(*) FROM bests GROUP BY score",
      "INSERT INTO rank_counts (width, score, slot, n) "
      "SELECT 1, score, game_id / 4096, count(*) FROM bests GROUP BY score, game_id / 4096",
      "INSERT INTO rank_counts (width, score, slot, n) "
      "SELECT 2, score, game_id / 16777216, count(*) FROM bests GROUP BY score, game_id / 16777216",
      "INSERT INTO rank_counts (width, score, slot, n) "
      "SELECT 3, score, game_id / 68719476736, count(*) FROM bests GROUP BY score, game_id / 68719476736",
  };
  return fill;
}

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
      // Ranks and pages in bounded time (ranking.hpp): each best's place on
      // one ordering key, and the counts of bests per score and per range of
      // game ids, filled from the bests there are. Tickets marked when their
      // replay holds a player's best, which housekeeping keeps.
      {3,
       {
           "ALTER TABLE bests ADD COLUMN place BIGINT NOT NULL DEFAULT 0",
           "UPDATE bests SET place = score * 17592186044416 - game_id",
           "CREATE UNIQUE INDEX bests_place ON bests (place)",
           "DROP INDEX bests_order",
           "CREATE TABLE rank_counts (width INTEGER NOT NULL, score INTEGER NOT NULL, slot BIGINT NOT NULL, "
           "n BIGINT NOT NULL, PRIMARY KEY (width, score, slot))",
           "@RANK_COUNTS@",
           "ALTER TABLE tickets ADD COLUMN holds_best INTEGER NOT NULL DEFAULT 0",
           "UPDATE tickets SET holds_best = 1 WHERE id IN (SELECT g.ticket FROM bests b JOIN games g ON g.id = b.game_id)",
           // What housekeeping looks for.
           "CREATE INDEX tickets_unused ON tickets (expires_at) WHERE games = 0",
           "CREATE INDEX tickets_stale_replays ON tickets (expires_at) WHERE accepted IS NOT NULL AND holds_best = 0",
       }},
  };
  return all;
}

std::vector<std::string> statementsFor(const Migration& m, const std::string& serial) {
  std::vector<std::string> out;
  for (std::string s : m.statements) {
    if (s == "@RANK_COUNTS@") {
      out.insert(out.end(), rankCountsFromBests().begin(), rankCountsFromBests().end());
      continue;
    }
    for (std::size_t at; (at = s.find("@SERIAL@")) != std::string::npos;) s.replace(at, 8, serial);
    out.push_back(s);
  }
  return out;
}

}  // namespace qwel::board
