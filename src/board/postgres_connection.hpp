// PostgreSQL connections through libpq: every statement of statements.cpp
// prepared once per connection and run with bound values.
#pragma once

#include <memory>
#include <string>

#include "board/sql.hpp"

namespace qwel::board {

std::unique_ptr<SqlConnection> openPostgres(const std::string& conninfo);
// Brings the schema up to date; several servers may do it at once.
void migratePostgres(const std::string& conninfo);
// The connection string as it may be shown: every field but the password.
// A string libpq cannot read is shown as "(unreadable connection string)".
std::string describeConninfo(const std::string& conninfo);

}  // namespace qwel::board
