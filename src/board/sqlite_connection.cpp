#include "board/sqlite_connection.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "board/schema.hpp"

namespace qwel::board {

namespace {

// $N, as the statements are written, is ?N to SQLite (a named $N would be
// numbered by first appearance instead). A closing FOR UPDATE is dropped:
// SQLite has no row locks, and its write transaction is the only writer.
std::string sqliteText(const char* text) {
  std::string s(text);
  for (char& c : s)
    if (c == '$') c = '?';
  static const std::string kForUpdate = " FOR UPDATE";
  if (s.size() > kForUpdate.size() && s.ends_with(kForUpdate)) s.resize(s.size() - kForUpdate.size());
  return s;
}

[[noreturn]] void fail(sqlite3* db, int code, const std::string& what) {
  const std::string message = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
  const int primary = code & 0xff;
  if (primary == SQLITE_CONSTRAINT) throw StoreConflict(message);
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_FULL || primary == SQLITE_IOERR ||
      primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY)
    throw StoreUnavailable(message);
  throw std::runtime_error(message);
}

// While another connection holds the write lock: retry after a short sleep
// that grows from 0.1 ms to 2 ms, for about 5 s in all. (SQLite's own busy
// timeout sleeps up to 100 ms at a time, which a busy board feels as latency.)
int waitForTheLock(void*, int count) {
  if (count >= 2500) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(std::min(100 * (count + 1), 2000)));
  return 1;
}

// A checkpoint's own wait (for another process's readers and writers),
// while this process's wait for it: about 0.2 s.
int waitForTheCheckpoint(void*, int count) {
  if (count >= 200) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

// This process's statements and transactions, and the checkpoint that cuts
// the log back: the checkpoint needs the write lock, no writer while it
// copies, and no reader left on the log at its end, which a stream of
// requests that overlap would deny it for as long as they keep coming (and
// the log would grow meanwhile). So a checkpoint closes the gate to new
// statements and waits for those inside, which are short.
class StatementGate {
 public:
  void enter() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !closed_; });
    ++inside_;
  }
  void leave() {
    std::lock_guard lock(mutex_);
    --inside_;
    if (closed_) changed_.notify_all();
  }
  // Runs work with no statement of this process inside.
  template <class Work>
  void alone(Work work) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !closed_; });
      closed_ = true;
      changed_.wait(lock, [this] { return inside_ == 0; });
    }
    struct Reopen {
      StatementGate& gate;
      ~Reopen() {
        std::lock_guard lock(gate.mutex_);
        gate.closed_ = false;
        gate.changed_.notify_all();
      }
    } reopen{*this};
    work();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int inside_ = 0;
  bool closed_ = false;
};

StatementGate& statementGate() {
  static StatementGate gate;
  return gate;
}

class SqliteConnection final : public SqlConnection {
 public:
  explicit SqliteConnection(const std::filesystem::path& file) {
    const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
      const std::string message = std::string("cannot open ") + file.string() + ": " +
                                  (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreUnavailable(message);
    }
    sqlite3_busy_handler(db_, waitForTheLock, nullptr);
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = FULL");
    exec("PRAGMA foreign_keys = ON");
    // A log rewound after a checkpoint is cut back to this size.
    exec("PRAGMA journal_size_limit = 67108864");
  }
  ~SqliteConnection() override {
    for (sqlite3_stmt* s : prepared_) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // A fixed text with no values in it: pragmas, the schema, transactions.
  void exec(const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
      const std::string message = sql.substr(0, 40) + ": " + (error ? error : sqlite3_errstr(rc));
      sqlite3_free(error);
      const int primary = rc & 0xff;
      if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_IOERR || primary == SQLITE_FULL)
        throw StoreUnavailable(message);
      throw std::runtime_error(message);
    }
  }

  bool isApplied(int version) {
    return !once("SELECT 1 FROM schema_migrations WHERE version = ?1", version, false).empty();
  }
  void markApplied(int version) {
    once("INSERT INTO schema_migrations (version, applied_at) VALUES (?1, unixepoch())", version, true);
  }

  void begin() override {
    statementGate().enter();
    try {
      exec("BEGIN IMMEDIATE");
    } catch (...) {
      statementGate().leave();
      throw;
    }
    inTransaction_ = true;
  }
  void commit() override { endTransaction("COMMIT"); }
  void rollback() override { endTransaction("ROLLBACK"); }
  bool healthy() const override { return sqlite3_get_autocommit(db_) != 0; }

  // A checkpoint that waits (the busy handler's few seconds at most) for the
  // write lock and the readers of older snapshots, copies the whole log into
  // the database and cuts the log's file to nothing. It holds up writers
  // while it runs, so it runs only once the log is over the bound.
  void boundLog(std::uintmax_t bytes) override {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(std::string(sqlite3_db_filename(db_, "main")) + "-wal", ec);
    if (ec || size <= bytes) return;
    // Requests wait while it runs: it gives up after a fifth of a second.
    statementGate().alone([this] {
      sqlite3_busy_handler(db_, waitForTheCheckpoint, nullptr);
      // SQLITE_BUSY (readers, or another process's writer, kept it from
      // finishing) is tried again at the next turn.
      (void)sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
      sqlite3_busy_handler(db_, waitForTheLock, nullptr);
    });
  }

  std::vector<SqlRow> run(Stmt which, const std::vector<SqlValue>& values) override {
    sqlite3_stmt* s = statement(which);
    // A statement outside a transaction is a transaction of its own.
    struct Passage {
      bool inside;
      ~Passage() {
        if (inside) statementGate().leave();
      }
    } passage{!inTransaction_};
    if (passage.inside) statementGate().enter();
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int at = static_cast<int>(i + 1);
      int rc = SQLITE_OK;
      if (const auto* n = std::get_if<std::int64_t>(&values[i])) rc = sqlite3_bind_int64(s, at, *n);
      else if (const auto* t = std::get_if<std::string>(&values[i]))
        rc = sqlite3_bind_text(s, at, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
      else rc = sqlite3_bind_null(s, at);
      if (rc != SQLITE_OK) fail(db_, rc, "bind");
    }
    std::vector<SqlRow> rows;
    for (;;) {
      const int rc = sqlite3_step(s);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        sqlite3_reset(s);
        fail(db_, rc, statementText(which));
      }
      SqlRow row;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        if (sqlite3_column_type(s, c) == SQLITE_NULL) {
          row.emplace_back();
          continue;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, c))));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(s);
    return rows;
  }

 private:
  sqlite3_stmt* statement(Stmt which) {
    sqlite3_stmt*& s = prepared_[static_cast<std::size_t>(which)];
    if (s == nullptr) {
      const std::string text = sqliteText(statementText(which));
      const int rc = sqlite3_prepare_v3(db_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
      if (rc != SQLITE_OK) fail(db_, rc, "prepare");
    }
    return s;
  }

  // A statement of the migrations, run once with one bound number.
  std::vector<int> once(const char* sql, int value, bool writes) {
    sqlite3_stmt* s = nullptr;
    if (const int rc = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr); rc != SQLITE_OK) fail(db_, rc, "prepare");
    sqlite3_bind_int(s, 1, value);
    std::vector<int> rows;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) rows.push_back(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) fail(db_, rc, writes ? "recording a migration" : "reading the migrations");
    return rows;
  }

  // The gate is left however the transaction ends.
  void endTransaction(const char* sql) {
    const bool inside = std::exchange(inTransaction_, false);
    try {
      exec(sql);
    } catch (...) {
      if (inside) statementGate().leave();
      throw;
    }
    if (inside) statementGate().leave();
  }

  sqlite3* db_ = nullptr;
  bool inTransaction_ = false;
  std::array<sqlite3_stmt*, static_cast<std::size_t>(Stmt::Count_)> prepared_{};
};

}  // namespace

std::unique_ptr<SqlConnection> openSqlite(const std::filesystem::path& file) {
  return std::make_unique<SqliteConnection>(file);
}

void migrateSqlite(const std::filesystem::path& file) {
  SqliteConnection c(file);
  c.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)");
  for (const Migration& m : migrations()) {
    c.begin();
    try {
      // Under the write lock: another server may have applied it meanwhile.
      if (!c.isApplied(m.version)) {
        for (const std::string& sql : statementsFor(m, "INTEGER PRIMARY KEY AUTOINCREMENT")) c.exec(sql);
        c.markApplied(m.version);
      }
      c.commit();
    } catch (...) {
      c.rollback();
      throw;
    }
  }
}

}  // namespace qwel::board
