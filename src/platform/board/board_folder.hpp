// What the board client keeps in the data folder, one folder per board:
// the player's id and token (player.json, mode 0600), one spare ticket per
// platform for the next run, and the queue of replays not yet acknowledged
// (queue/<ticket>.json, one file per ticket, replaced by longer replays of
// the same ticket). Every file is written atomically; one that cannot be
// read is set aside, never lost, and the warning says where.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

class BoardFolder {
 public:
  using Warn = std::function<void(const std::string&)>;
  // dataFolder: the game's data folder; the board's own folder below it is
  // named after the board's address.
  BoardFolder(const std::filesystem::path& dataFolder, const std::string& boardUrl, Warn warn);
  const std::filesystem::path& path() const { return folder_; }
  // False when the folder cannot be made: nothing is kept, the session is unranked.
  bool usable() const { return usable_; }

  std::optional<Credentials> credentials();
  bool saveCredentials(const Credentials& c);
  // Sets the player file aside (kept, not deleted) and says why.
  void forgetCredentials(const std::string& why);

  // Takes the platform's spare out of the folder (so that no other copy of
  // the game takes it too); nothing when there is none.
  std::optional<SpareTicket> takeSpare(const std::string& platform);
  bool hasSpare(const std::string& platform) const;
  bool saveSpare(const SpareTicket& spare);

  // Every queued replay; an unreadable file is set aside with a message.
  std::vector<QueuedReplay> queue();
  bool enqueue(const QueuedReplay& q);
  void dequeue(const std::string& ticket);
  // A replay the board refused for good: moved to refused/, kept, and said.
  void refuse(const std::string& ticket, const std::string& why);

 private:
  std::filesystem::path spareFile(const std::string& platform) const;
  std::filesystem::path queued(const std::string& ticket) const { return folder_ / "queue" / (ticket + ".json"); }

  std::filesystem::path folder_;
  std::string url_;
  Warn warn_;
  bool usable_ = false;
};

// The folder's name for a board's address: readable and short, and apart for
// every address.
std::string folderNameFor(const std::string& boardUrl);

}  // namespace qwel::board
