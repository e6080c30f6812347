// GET /metrics on a port of its own (meant for loopback): the front's
// counters and gauges for an operator's scraper, away from the public port.
#pragma once

#include <string>

#include "board/front_metrics.hpp"

struct MHD_Daemon;

namespace qwel::board {

class MetricsEndpoint {
 public:
  // Listens on host:port (0: any free port); throws std::runtime_error when it cannot.
  MetricsEndpoint(const FrontMetrics& metrics, const std::string& host, int port);
  ~MetricsEndpoint();
  MetricsEndpoint(const MetricsEndpoint&) = delete;
  MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;
  int port() const { return port_; }

 private:
  const FrontMetrics& metrics_;
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;
};

}  // namespace qwel::board
