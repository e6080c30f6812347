// A board server inside this process, on a free loopback port, over a fresh
// SQLite file or a fresh database of a PostgreSQL server: for the board's
// tests and benchmark.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "board/http_api.hpp"
#include "board/http_front.hpp"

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
  // front: its port and host are the board's own (a free loopback port).
  LocalBoard(const BoardDatabase& db, board::ServiceConfig service, board::HttpConfig http, int threads = 8,
             board::FrontConfig front = {});
  ~LocalBoard();
  LocalBoard(const LocalBoard&) = delete;
  LocalBoard& operator=(const LocalBoard&) = delete;

  int port() const { return port_; }
  board::BoardStore& store() { return *store_; }
  board::BoardService& service() { return *service_; }
  board::FrontMetrics& metrics() { return metrics_; }

 private:
  std::unique_ptr<board::BoardStore> store_;
  std::unique_ptr<board::BoardService> service_;
  std::unique_ptr<board::HttpApi> api_;
  board::FrontMetrics metrics_{[](const std::string&) {}};
  std::unique_ptr<board::HttpFront> front_;
  int port_ = 0;
};

}  // namespace qwel::support
