// What the board keeps: players, tickets, the games their replays proved and
// each player's best. One implementation over either engine; it holds no
// state of its own but the database's connections, so any number of board
// servers may share one database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  BoardPage top(int limit, std::int64_t offset);
  BoardPage flagged(int limit, std::int64_t offset);

 private:
  BoardPage page(Stmt rows, Stmt count, int limit, std::int64_t offset);
  ConnectionPool pool_;
};

}  // namespace qwel::board
