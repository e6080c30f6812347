// The board as it is deployed to scale out: several qwel-board processes on
// one PostgreSQL database, behind Debian's nginx, which spreads the requests
// over them and tells them each player's address. For `make board-stack`,
// the stack's test and the benchmark. Every process of it dies with the
// thread that made the stack (nginx runs as one process, without its master,
// so that no worker of it can outlive the stack).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/board_process.hpp"
#include "support/child_process.hpp"

namespace qwel::support {

struct BoardStackConfig {
  std::string boardBinary;         // the qwel-board to run
  std::filesystem::path folder;    // the proxy's files and every process's log
  std::string conninfo;            // the PostgreSQL database they share
  int processes = 2;
  int threads = 4;                 // each board's --threads
  std::vector<std::string> boardArgs;  // more options of every board (limits, origins, ...)
  std::string listenHost = "127.0.0.1";
  int port = 0;                    // the proxy's; 0: a free one
  // When not empty, board k runs on core cores[k % cores.size()] alone.
  std::vector<int> cores;
  std::size_t maxBodyBytes = 1 << 20;  // the largest body the proxy takes
  int perAddressConnections = 32;      // what the proxy lets one address hold open; 0: no cap
};

class BoardStack {
 public:
  // Starts the boards, then the proxy; throws std::runtime_error, naming
  // the log to read, when one of them does not start.
  explicit BoardStack(const BoardStackConfig& config);
  ~BoardStack();
  BoardStack(const BoardStack&) = delete;
  BoardStack& operator=(const BoardStack&) = delete;

  int port() const { return port_; }
  std::string url() const;
  std::vector<pid_t> boardPids();
  std::vector<int> boardPorts() const;
  // Board k's process (to stop one, say).
  ChildProcess& board(std::size_t k) { return boards_.at(k)->process(); }
  pid_t proxyPid() const { return proxy_->pid(); }
  // Whether every process of the stack still runs.
  bool running();

 private:
  void startProxy(const BoardStackConfig& config, const std::vector<int>& boardPorts);
  std::string host_;
  std::vector<std::unique_ptr<BoardProcess>> boards_;
  std::unique_ptr<ChildProcess> proxy_;
  int port_ = 0;
};

// The proxy's configuration: nginx on host:port, spreading /v1/ over the
// boards on loopback on connections it keeps open, with the client's address
// in X-Real-IP, the front's kind of deadlines and a cap on one address's
// connections. folder holds its pid and temporary files.
std::string proxyConfig(const std::filesystem::path& folder, const std::string& host, int port,
                        const std::vector<int>& boardPorts, std::size_t maxBodyBytes, int perAddressConnections);

// A loopback port free now (nothing guarantees it stays free).
int freePort(const std::string& host);

}  // namespace qwel::support
