// Opening the board's database for the server and the reviewer's command:
// SQLite in a data folder or a PostgreSQL server, migrated to the present
// schema first.
#pragma once

#include <optional>
#include <string>

#include "app/args.hpp"
#include "board/sql.hpp"

namespace qwel::board {

// Takes --data-dir DIR or --postgres CONNINFO when the reader stands on one.
bool readDatabaseOption(ArgReader& a, std::string& dataDir, std::optional<std::string>& postgres);

struct OpenedDatabase {
  ConnectionPool::Factory connect;
  std::string where;  // for people, without a password
};

// Throws std::exception, saying why, when the database cannot be opened.
OpenedDatabase openDatabase(const std::string& dataDir, const std::optional<std::string>& postgres);

}  // namespace qwel::board
