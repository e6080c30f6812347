// A fresh board database on the engine a test names ("sqlite" or
// "postgres"): a SQLite file in the test's folder, or a new database of a
// PostgreSQL server of the test program's own, started at its first use and
// stopped when the program ends.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/local_board.hpp"
#include "support/postgres_server.hpp"

namespace qwel::board_test {

inline support::BoardDatabase freshBoardDatabase(const std::string& engine, const std::filesystem::path& folder,
                                                 const std::string& name) {
  if (engine == "sqlite") return {folder / (name + ".sqlite"), ""};
  static std::unique_ptr<support::PostgresServer> server;
  if (!server) {
    std::string why;
    server = support::PostgresServer::start(why);
    if (!server) throw std::runtime_error(why);
  }
  return {{}, support::freshPostgresDatabase(server->conninfo(), name)};
}

}  // namespace qwel::board_test
