// qwel-board's command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/replay_bounds.hpp"

namespace qwel::board {

struct BoardOptions {
  std::string dataDir = "board-data";
  std::optional<std::string> postgres;  // a libpq connection string
  std::string listenHost = "127.0.0.1";
  int listenPort = 8080;  // 0: any free port
  std::vector<std::string> origins;
  std::string assets;
  std::size_t maxReplayBytes = 1 << 20;
  std::int64_t maxVerifyCpuMs = 2'000;
  std::int64_t ticketDays = 7;
  std::int64_t clockSlackSeconds = kClockSlackSeconds;
  double addressRate = 600, registerRate = 30, playerRate = 120;
  double ticketRate = 30, addressTicketRate = 240;  // an hour
  int threads = 0;  // 0: the machine's cores
  std::size_t keptSessions = 1024;
  bool behindProxy = false;
  unsigned maxConnections = 4096, addressConnections = 32;
  unsigned headSeconds = 10, bodySeconds = 30, idleSeconds = 5;
  std::optional<std::pair<std::string, int>> metricsListen;  // host, port
  bool help = false;
};

// Throws UsageError for a bad command line.
BoardOptions parseBoardOptions(const std::vector<std::string>& args, const std::string& defaultAssets);
std::string boardUsage();

}  // namespace qwel::board
