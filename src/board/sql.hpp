// The board's one narrow view of a SQL database, served by SQLite and by
// PostgreSQL: statements are prepared once per connection from the fixed
// texts in statements.cpp and run with bound values only; outside input
// never becomes SQL text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qwel::board {

using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;  // each column as text, NULL as nothing

// The statements the board runs (texts in statements.cpp, written with $1,
// $2, ... for the bound values).
enum class Stmt {
  AddPlayer, PlayerByTokenHash, PlayerById, SetName,
  AddTicket, TicketById, AcceptReplay, AddGame, RaiseBest,
  BestOf, PlayersAbove, TopPage, BoardSize, FlaggedPage, FlaggedCount,
  MarkForReview, UnderReview, ReviewGame, PlayerUnderReview,
  Count_
};

// The database cannot answer now (gone, busy, full): the request may be
// retried later.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A write that the database's constraints turned away (a row recorded
// meanwhile by a concurrent request).
class StoreConflict : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  // A transaction that writes (SQLite takes its write lock at once).
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual std::vector<SqlRow> run(Stmt s, const std::vector<SqlValue>& values) = 0;
  // Whether the connection is still fit to be used again.
  virtual bool healthy() const = 0;
};

// Connections made on demand and kept for reuse; a connection that failed is
// dropped instead of being given back.
class ConnectionPool {
 public:
  using Factory = std::function<std::unique_ptr<SqlConnection>()>;
  explicit ConnectionPool(Factory make) : make_(std::move(make)) {}

  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<SqlConnection> c) : pool_(pool), c_(std::move(c)) {}
    ~Lease() { pool_.giveBack(std::move(c_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqlConnection& operator*() const { return *c_; }
    SqlConnection* operator->() const { return c_.get(); }

   private:
    ConnectionPool& pool_;
    std::unique_ptr<SqlConnection> c_;
  };

  Lease take();

 private:
  void giveBack(std::unique_ptr<SqlConnection> c);
  Factory make_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<SqlConnection>> idle_;
};

// A transaction rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(SqlConnection& c) : c_(c) { c_.begin(); }
  ~Transaction() {
    if (!done_) try {
        c_.rollback();
      } catch (...) {
      }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    c_.commit();
    done_ = true;
  }

 private:
  SqlConnection& c_;
  bool done_ = false;
};

// The fixed text of a statement, with $N for the N-th bound value.
const char* statementText(Stmt s);

}  // namespace qwel::board
