// What the board client keeps between runs, wherever the platform keeps it
// (the data folder on the desktop, the page's localStorage on the web): the
// player's id and token, one spare ticket per platform for the next run,
// and the queue of replays not yet acknowledged, one entry per ticket,
// replaced whole by longer replays of the same ticket. An entry that cannot
// be read is set aside, never lost, and the warning says where.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/board/board_api.hpp"

namespace qwel::board {

struct SpareTicket {
  Ticket ticket;
  std::int64_t fetchedAt = 0;  // Unix seconds
};

struct QueuedReplay {
  std::string ticket;
  std::string replay;
};

// The kept forms (JSON) of a spare ticket and a queued replay, the same
// wherever they are kept; each reader throws std::exception, saying why,
// for anything else.
std::string spareText(const SpareTicket& spare);
SpareTicket spareFromText(const std::string& text, const std::string& platform);
std::string queuedText(const QueuedReplay& q);
QueuedReplay queuedFromText(const std::string& text);

class BoardKeep {
 public:
  virtual ~BoardKeep() = default;
  // False when nothing can be kept at all: the session is unranked.
  virtual bool usable() const = 0;

  virtual std::optional<Credentials> credentials() = 0;
  virtual bool saveCredentials(const Credentials& c) = 0;
  // Sets the player aside (kept, not deleted) and says why.
  virtual void forgetCredentials(const std::string& why) = 0;

  // Takes the platform's spare out (so that no other copy of the game takes
  // it too); nothing when there is none.
  virtual std::optional<SpareTicket> takeSpare(const std::string& platform) = 0;
  virtual bool hasSpare(const std::string& platform) const = 0;
  virtual bool saveSpare(const SpareTicket& spare) = 0;

  // Every queued replay; an unreadable entry is set aside with a message.
  virtual std::vector<QueuedReplay> queue() = 0;
  virtual bool enqueue(const QueuedReplay& q) = 0;
  virtual void dequeue(const std::string& ticket) = 0;
  // A replay the board refused for good: kept apart, and said.
  virtual void refuse(const std::string& ticket, const std::string& why) = 0;
};

}  // namespace qwel::board
