#include "support/local_board.hpp"

#include <libpq-fe.h>

#include <stdexcept>

#include "board/postgres_connection.hpp"
#include "board/sqlite_connection.hpp"

namespace qwel::support {

std::string freshPostgresDatabase(const std::string& serverConninfo, const std::string& name) {
  PGconn* c = PQconnectdb(serverConninfo.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    const std::string why = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("cannot reach the PostgreSQL server: " + why);
  }
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  // A name of the test's own making, never outside input.
  for (const char* sql : {"DROP DATABASE IF EXISTS ", "CREATE DATABASE "}) {
    PGresult* r = PQexec(c, (std::string(sql) + name).c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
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

LocalBoard::LocalBoard(const BoardDatabase& db, board::ServiceConfig service, board::HttpConfig http, int threads,
                       board::FrontConfig front) {
  board::ConnectionPool::Factory connect;
  if (db.conninfo.empty()) {
    board::migrateSqlite(db.sqliteFile);
    connect = [file = db.sqliteFile] { return board::openSqlite(file); };
  } else {
    board::migratePostgres(db.conninfo);
    connect = [conninfo = db.conninfo] { return board::openPostgres(conninfo); };
  }
  store_ = std::make_unique<board::BoardStore>(connect);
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
