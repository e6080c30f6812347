#include "support/local_board.hpp"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <stdexcept>
#include <vector>

#include "board/postgres_connection.hpp"
#include "board/sqlite_connection.hpp"

namespace qwel::support {

namespace {

// Runs the statements on the server's own database; a statement whose error
// has the SQLSTATE spared is taken as done.
std::string onServer(const std::string& serverConninfo, const std::string& name, std::vector<std::string> statements,
                     const char* spared = nullptr) {
  PGconn* c = PQconnectdb(serverConninfo.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    const std::string why = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("cannot reach the PostgreSQL server: " + why);
  }
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  for (const std::string& sql : statements) {
    PGresult* r = PQexec(c, sql.c_str());
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || (spared && state && std::string(state) == spared);
    PQclear(r);
    if (!ok) {
      const std::string why = PQerrorMessage(c);
      PQfinish(c);
      throw std::runtime_error("cannot make the database " + name + ": " + why);
    }
  }
  PQfinish(c);
  const auto at = serverConninfo.find("dbname=");
  return serverConninfo.substr(0, at) + "dbname=" + name;
}

}  // namespace

// Names of the test's or the stack's own making, never outside input.
std::string freshPostgresDatabase(const std::string& serverConninfo, const std::string& name) {
  return onServer(serverConninfo, name, {"DROP DATABASE IF EXISTS " + name, "CREATE DATABASE " + name});
}

std::string keptPostgresDatabase(const std::string& serverConninfo, const std::string& name) {
  return onServer(serverConninfo, name, {"CREATE DATABASE " + name}, "42P04");  // duplicate_database
}

RawSql::RawSql(const BoardDatabase& db) {
  if (!db.conninfo.empty()) {
    pg_ = PQconnectdb(db.conninfo.c_str());
    if (PQstatus(pg_) != CONNECTION_OK) {
      const std::string why = PQerrorMessage(pg_);
      PQfinish(pg_);
      throw std::runtime_error("cannot reach the PostgreSQL server: " + why);
    }
    PQsetNoticeProcessor(pg_, [](void*, const char*) {}, nullptr);
  } else if (sqlite3_open_v2(db.sqliteFile.c_str(), &sqlite_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
             SQLITE_OK) {
    const std::string why = sqlite3_errmsg(sqlite_);
    sqlite3_close(sqlite_);
    throw std::runtime_error("cannot open " + db.sqliteFile.string() + ": " + why);
  } else {
    sqlite3_busy_timeout(sqlite_, 10'000);
  }
}

RawSql::~RawSql() {
  if (pg_ != nullptr) PQfinish(pg_);
  sqlite3_close(sqlite_);
}

void RawSql::exec(const std::string& sql) {
  if (pg_ != nullptr) {
    PGresult* r = PQexec(pg_, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
      throw std::runtime_error(sql.substr(0, 80) + ": " + PQerrorMessage(pg_));
    return;
  }
  char* error = nullptr;
  if (sqlite3_exec(sqlite_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error ? error : "failed";
    sqlite3_free(error);
    throw std::runtime_error(sql.substr(0, 80) + ": " + why);
  }
}

std::string RawSql::value(const std::string& sql) {
  std::string out;
  if (pg_ != nullptr) {
    PGresult* r = PQexec(pg_, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    if (ok && PQntuples(r) > 0 && PQnfields(r) > 0) out = PQgetvalue(r, 0, 0);
    PQclear(r);
    if (!ok) throw std::runtime_error(sql.substr(0, 80) + ": " + PQerrorMessage(pg_));
    return out;
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(sqlite_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
    throw std::runtime_error(sql.substr(0, 80) + ": " + sqlite3_errmsg(sqlite_));
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW && sqlite3_column_text(s, 0) != nullptr)
    out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw std::runtime_error(sql.substr(0, 80) + ": " + sqlite3_errmsg(sqlite_));
  return out;
}

board::ConnectionPool::Factory migratedDatabase(const BoardDatabase& db) {
  if (db.conninfo.empty()) {
    board::migrateSqlite(db.sqliteFile);
    return [file = db.sqliteFile] { return board::openSqlite(file); };
  }
  board::migratePostgres(db.conninfo);
  return [conninfo = db.conninfo] { return board::openPostgres(conninfo); };
}

LocalBoard::LocalBoard(const BoardDatabase& db, board::ServiceConfig service, board::HttpConfig http, int threads,
                       board::FrontConfig front) {
  store_ = std::make_unique<board::BoardStore>(migratedDatabase(db));
  service_ = std::make_unique<board::BoardService>(*store_, std::move(service));
  front.behindProxy = http.behindProxy;
  api_ = std::make_unique<board::HttpApi>(*service_, std::move(http));
  front.host = "127.0.0.1";
  front.port = 0;
  front.workers = threads;
  front_ = std::make_unique<board::HttpFront>(*api_, metrics_, front);
  port_ = front_->port();
}

LocalBoard::~LocalBoard() { front_.reset(); }

}  // namespace qwel::support
