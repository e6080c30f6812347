// Opening the board's database for the server and the reviewer's command:
// SQLite in a data folder or a PostgreSQL server, migrated to the present
// schema first.
#pragma once

#include <optional>
#include <string>

#include "board/sql.hpp"

namespace qwel::board {

struct OpenedDatabase {
  ConnectionPool::Factory connect;
  std::string where;  // for people, without a password
};

// Throws std::exception, saying why, when the database cannot be opened.
OpenedDatabase openDatabase(const std::string& dataDir, const std::optional<std::string>& postgres);

}  // namespace qwel::board
