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

LocalBoard::LocalBoard(const BoardDatabase& db, board::ServiceConfig service, board::HttpConfig http, int threads) {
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
  api_ = std::make_unique<board::HttpApi>(*service_, std::move(http));
  server_.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  api_->mount(server_);
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot listen on a loopback port");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only stops a server that has begun listening.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalBoard::~LocalBoard() {
  server_.stop();
  thread_.join();
}

}  // namespace qwel::support
