// The desktop's keeping of the board client's state: the data folder, one
// folder per board: the player's id and token (player.json, mode 0600), one
// spare ticket per platform for the next run, and the queue of replays not
// yet acknowledged (queue/<ticket>.json, one file per ticket, replaced by
// longer replays of the same ticket). Every file is written atomically; one
// that cannot be read is set aside, never lost, and the warning says where.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/board/board_keep.hpp"
#include "platform/board/board_url.hpp"

namespace qwel::board {

class BoardFolder final : public BoardKeep {
 public:
  using Warn = std::function<void(const std::string&)>;
  // dataFolder: the game's data folder; the board's own folder below it is
  // named after the board's address.
  BoardFolder(const std::filesystem::path& dataFolder, const std::string& boardUrl, Warn warn);
  const std::filesystem::path& path() const { return folder_; }
  // False when the folder cannot be made: nothing is kept, the session is unranked.
  bool usable() const override { return usable_; }

  std::optional<Credentials> credentials() override;
  bool saveCredentials(const Credentials& c) override;
  // Sets the player file aside (kept, not deleted) and says why.
  void forgetCredentials(const std::string& why) override;

  // Renamed out of the folder first, so that of two copies started together one gets it.
  std::optional<SpareTicket> takeSpare(const std::string& platform) override;
  bool hasSpare(const std::string& platform) const override;
  bool saveSpare(const SpareTicket& spare) override;

  std::vector<QueuedReplay> queue() override;
  bool enqueue(const QueuedReplay& q) override;
  void dequeue(const std::string& ticket) override;
  // Moved to refused/.
  void refuse(const std::string& ticket, const std::string& why) override;

 private:
  std::filesystem::path spareFile(const std::string& platform) const;
  std::filesystem::path queued(const std::string& ticket) const { return folder_ / "queue" / (ticket + ".json"); }

  std::filesystem::path folder_;
  std::string url_;
  Warn warn_;
  bool usable_ = false;
};

}  // namespace qwel::board
