// A private PostgreSQL server for tests and the benchmark: initdb into a
// fresh temporary folder, listening on a unix socket in that folder only (no
// TCP port), stopped and removed when this object goes. Run as root, the
// server runs as the system's postgres user, as PostgreSQL requires.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/child_process.hpp"

namespace qwel::support {

class PostgresServer {
 public:
  // Nothing when the server cannot be made or started; why says what happened.
  static std::unique_ptr<PostgresServer> start(std::string& why);
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // A libpq connection string for the server's own database.
  std::string conninfo() const;
  // The server's log, for a failing test to show.
  std::string log() const;

 private:
  PostgresServer() = default;
  std::filesystem::path dir_;
  std::unique_ptr<ChildProcess> server_;
};

// Where Debian puts PostgreSQL's programs.
std::filesystem::path postgresBinaries();

}  // namespace qwel::support
