// SQLite connections to the board's file: WAL, synchronous commits (FULL:
// a commit is on the disk before the answer), foreign keys on, a wait of
// about 5 s for the write lock.
#pragma once

#include <filesystem>
#include <memory>

#include "board/sql.hpp"

namespace qwel::board {

std::unique_ptr<SqlConnection> openSqlite(const std::filesystem::path& file);
// Creates the file when missing and brings its schema up to date.
void migrateSqlite(const std::filesystem::path& file);

}  // namespace qwel::board
