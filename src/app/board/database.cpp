#include "app/board/database.hpp"

#include <filesystem>

#include "board/postgres_connection.hpp"
#include "board/sqlite_connection.hpp"

namespace qwel::board {

bool readDatabaseOption(ArgReader& a, std::string& dataDir, std::optional<std::string>& postgres) {
  if (a.name() == "--data-dir")
    dataDir = a.value();
  else if (a.name() == "--postgres")
    postgres = a.value();
  else
    return false;
  return true;
}

OpenedDatabase openDatabase(const std::string& dataDir, const std::optional<std::string>& postgres) {
  if (postgres) {
    migratePostgres(*postgres);
    return {[conninfo = *postgres] { return openPostgres(conninfo); }, "PostgreSQL at " + describeConninfo(*postgres)};
  }
  std::filesystem::create_directories(dataDir);
  const std::filesystem::path file = std::filesystem::path(dataDir) / "board.sqlite";
  migrateSqlite(file);
  return {[file] { return openSqlite(file); }, "SQLite in " + file.string()};
}

}  // namespace qwel::board
