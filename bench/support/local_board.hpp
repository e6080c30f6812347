// A board server inside this process, on a free loopback port, over a fresh
// SQLite file or a fresh database of a PostgreSQL server: for the board's
// tests and benchmark.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "board/http_api.hpp"

namespace qwel::support {

// Where a board keeps its data: a SQLite file, or a libpq connection string.
struct BoardDatabase {
  std::filesystem::path sqliteFile;  // used when conninfo is empty
  std::string conninfo;
};

// A new, empty database of the PostgreSQL server at serverConninfo (its
// "postgres" database), named name; its connection string.
std::string freshPostgresDatabase(const std::string& serverConninfo, const std::string& name);

class LocalBoard {
 public:
  LocalBoard(const BoardDatabase& db, board::ServiceConfig service, board::HttpConfig http, int threads = 8);
  ~LocalBoard();
  LocalBoard(const LocalBoard&) = delete;
  LocalBoard& operator=(const LocalBoard&) = delete;

  int port() const { return port_; }
  board::BoardStore& store() { return *store_; }
  board::BoardService& service() { return *service_; }

 private:
  std::unique_ptr<board::BoardStore> store_;
  std::unique_ptr<board::BoardService> service_;
  std::unique_ptr<board::HttpApi> api_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace qwel::support
