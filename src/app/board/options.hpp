// qwel-board's command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qwel::board {

struct BoardOptions {
  std::string dataDir = "board-data";
  std::optional<std::string> postgres;  // a libpq connection string
  std::string listenHost = "127.0.0.1";
  int listenPort = 8080;  // 0: any free port
  std::vector<std::string> origins;
  std::string assets;
  std::size_t maxReplayBytes = 1 << 20;
  std::int64_t maxVerifyCpuMs = 10'000;
  std::int64_t ticketDays = 7;
  double addressRate = 600, registerRate = 30, playerRate = 120;
  int threads = 0;  // 0: the machine's cores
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
