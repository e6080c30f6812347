// What the board keeps: players, tickets, the games their replays proved and
// each player's best. One implementation over either engine; it holds no
// state of its own but the database's connections, so any number of board
// servers may share one database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/ranking.hpp"
#include "board/sql.hpp"

namespace qwel::board {

struct PlayerRow {
  std::string id;
  std::optional<std::string> name;
  std::string tokenHash;
};

struct TicketRow {
  std::string id;
  std::string player;
  std::uint32_t seed = 1;
  std::string platform;
  std::int64_t issuedAt = 0, expiresAt = 0;  // Unix seconds
  bool closed = false;
  int games = 0;                         // games recorded so far
  std::optional<std::string> accepted;  // the last accepted replay
  std::int64_t revision = 0;
};

struct NewGame {
  int game;  // 1-based within the ticket
  int score;
  bool flagged;
  std::string reasons = {};  // why a flagged game waits for review
};

// A game waiting for a reviewer.
struct GameUnderReview {
  std::int64_t id;
  std::string player;
  std::optional<std::string> name;
  int score;
  std::string ticket;
  int game;  // within the ticket
  std::int64_t recordedAt;
  std::string reasons;
};

struct Standing {
  std::optional<int> best;
  std::optional<std::int64_t> rank;
};

struct BoardEntry {
  std::int64_t rank;
  std::string player;
  std::optional<std::string> name;
  int score;
};

struct BoardPage {
  std::vector<BoardEntry> entries;
  std::int64_t total = 0;
  // Where the next page starts (cursorText of the last entry), when there are
  // entries after these.
  std::optional<std::string> next;
};

class BoardStore {
 public:
  explicit BoardStore(ConnectionPool::Factory connect) : pool_(std::move(connect)) {}

  void addPlayer(const std::string& id, const std::string& tokenHash, std::int64_t now);
  std::optional<PlayerRow> playerByTokenHash(const std::string& hash);
  std::optional<PlayerRow> player(const std::string& id);
  void setName(const std::string& id, const std::string& name);

  void addTicket(const TicketRow& t);
  std::optional<TicketRow> ticket(const std::string& id);
  // In one transaction: the ticket's accepted replay and state move on from
  // revision, its new games are recorded and the player's best raised.
  // False when another post moved the ticket on first (nothing written).
  bool acceptReplay(const TicketRow& t, const std::string& replay, bool close, const std::vector<NewGame>& games,
                    std::int64_t now);

  Standing standing(const std::string& player);
  // The scores of the player's games under review, best first (ten at most).
  std::vector<int> scoresUnderReview(const std::string& player);
  // The games under review, best first.
  std::vector<GameUnderReview> underReview(int limit);
  // A reviewer's decision on a game under review: cleared, it counts as any
  // verified game (the player's best raised); rejected, it stays off the
  // board. False when no game of that id is under review.
  bool decideReview(std::int64_t game, bool clear);
  // The board from a (small) offset, or after a place a page ended at.
  BoardPage top(int limit, std::int64_t offset);
  BoardPage topAfter(int limit, const BestRow& after);
  // The player's neighbours, span places either way; no entries when the
  // player is not on the board.
  BoardPage around(const std::string& player, int span);
  BoardPage flagged(int limit, std::int64_t offset);

  // Housekeeping, one batch of at most limit rows each: tickets that
  // recorded no game and expired before before are deleted; replays of
  // tickets that expired before before and hold no player's best nor a
  // flagged game are dropped. Each answers how many.
  int deleteUnusedTickets(std::int64_t before, int limit);
  int dropStaleReplays(std::int64_t before, int limit);
  // Keeps the database's write-ahead log small (SqlConnection::boundLog).
  void boundLog(std::uintmax_t bytes);

 private:
  ConnectionPool pool_;
};

}  // namespace qwel::board
