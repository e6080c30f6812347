// A private PostgreSQL server for tests, the benchmark and the board stack:
// initdb into a fresh temporary folder, listening on a unix socket in that
// folder only (no TCP port), stopped and removed when this object goes; or
// in a folder kept from one start to the next. Run as root, the server runs
// as the system's postgres user, as PostgreSQL requires.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/child_process.hpp"

namespace qwel::support {

class PostgresServer {
 public:
  // Nothing when the server cannot be made or started; why says what
  // happened. With keepIn, the data lives in keepIn (made at the first
  // start) and stays there; the socket is in a temporary folder still, as
  // its path must be short.
  static std::unique_ptr<PostgresServer> start(std::string& why, const std::filesystem::path& keepIn = {});
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // A libpq connection string for the server's own database.
  std::string conninfo() const;
  // The server's log, for a failing test to show.
  std::string log() const;
  // The server's main process (its sessions are its children).
  pid_t pid() const { return server_->pid(); }

 private:
  PostgresServer() = default;
  std::filesystem::path dir_, data_;
  std::unique_ptr<ChildProcess> server_;
};

// Where Debian puts PostgreSQL's programs.
std::filesystem::path postgresBinaries();

}  // namespace qwel::support
