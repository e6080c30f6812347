#include "board/postgres_connection.hpp"

#include <libpq-fe.h>

#include <array>
#include <cstring>
#include <string>

#include "board/schema.hpp"

namespace qwel::board {

namespace {

// Any advisory lock number will do, as long as all board servers take the same.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7215001)";

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string name(Stmt s) { return "qwel_" + std::to_string(static_cast<int>(s)); }

class PostgresConnection final : public SqlConnection {
 public:
  explicit PostgresConnection(const std::string& conninfo) : pg_(PQconnectdb(conninfo.c_str())) {
    if (pg_ == nullptr || PQstatus(pg_) != CONNECTION_OK) {
      const std::string why = pg_ ? PQerrorMessage(pg_) : "out of memory";
      PQfinish(pg_);
      pg_ = nullptr;
      throw StoreUnavailable("cannot connect to PostgreSQL at " + describeConninfo(conninfo) + ": " + why);
    }
    // A notice (for example "relation already exists, skipping") is not an error.
    PQsetNoticeProcessor(pg_, [](void*, const char*) {}, nullptr);
  }
  ~PostgresConnection() override { PQfinish(pg_); }
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  // A fixed text with no values in it: transactions and the schema.
  void exec(const char* sql) { check(Result(PQexec(pg_, sql)), sql); }
  // The migrations' own statements with one bound number.
  Result execWith(const char* sql, int value) {
    const std::string text = std::to_string(value);
    const char* values[] = {text.c_str()};
    Result r(PQexecParams(pg_, sql, 1, nullptr, values, nullptr, nullptr, 0));
    check(r, sql);
    return r;
  }

  void begin() override { exec("BEGIN"); }
  void commit() override { exec("COMMIT"); }
  void rollback() override { exec("ROLLBACK"); }
  bool healthy() const override {
    return PQstatus(pg_) == CONNECTION_OK && PQtransactionStatus(pg_) == PQTRANS_IDLE;
  }

  std::vector<SqlRow> run(Stmt which, const std::vector<SqlValue>& values) override {
    const auto index = static_cast<std::size_t>(which);
    if (!prepared_[index]) {
      check(Result(PQprepare(pg_, name(which).c_str(), statementText(which), 0, nullptr)), "prepare");
      prepared_[index] = true;
    }
    std::vector<std::string> texts(values.size());
    std::vector<const char*> pointers(values.size(), nullptr);
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (const auto* n = std::get_if<std::int64_t>(&values[i])) texts[i] = std::to_string(*n);
      else if (const auto* t = std::get_if<std::string>(&values[i])) texts[i] = *t;
      else continue;
      pointers[i] = texts[i].c_str();
    }
    Result r(PQexecPrepared(pg_, name(which).c_str(), static_cast<int>(values.size()), pointers.data(), nullptr,
                            nullptr, 0));
    check(r, statementText(which));
    std::vector<SqlRow> rows;
    for (int row = 0; row < PQntuples(r.get()); ++row) {
      SqlRow out;
      for (int c = 0; c < PQnfields(r.get()); ++c) {
        if (PQgetisnull(r.get(), row, c)) out.emplace_back();
        else out.emplace_back(std::string(PQgetvalue(r.get(), row, c), static_cast<std::size_t>(PQgetlength(r.get(), row, c))));
      }
      rows.push_back(std::move(out));
    }
    return rows;
  }

 private:
  void check(const Result& r, const char* what) {
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    const std::string message = std::string(what).substr(0, 60) + ": " + PQerrorMessage(pg_);
    const std::string code = state ? state : "";
    if (code.rfind("23", 0) == 0) throw StoreConflict(message);
    // Lost connections, serialization failures and deadlocks, a server out of
    // room or shutting down: worth a retry later.
    if (code.empty() || PQstatus(pg_) != CONNECTION_OK || code.rfind("08", 0) == 0 || code.rfind("40", 0) == 0 ||
        code.rfind("53", 0) == 0 || code.rfind("57P", 0) == 0)
      throw StoreUnavailable(message);
    throw std::runtime_error(message);
  }

  PGconn* pg_ = nullptr;
  std::array<bool, static_cast<std::size_t>(Stmt::Count_)> prepared_{};
};

}  // namespace

std::unique_ptr<SqlConnection> openPostgres(const std::string& conninfo) {
  return std::make_unique<PostgresConnection>(conninfo);
}

void migratePostgres(const std::string& conninfo) {
  PostgresConnection c(conninfo);
  for (const Migration& m : migrations()) {
    c.begin();
    try {
      c.exec(kMigrationLock);
      c.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)");
      if (PQntuples(c.execWith("SELECT 1 FROM schema_migrations WHERE version = $1", m.version).get()) == 0) {
        for (const std::string& sql : statementsFor(m, "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"))
          c.exec(sql.c_str());
        c.execWith("INSERT INTO schema_migrations (version, applied_at) "
                   "VALUES ($1, extract(epoch from now())::bigint)",
                   m.version);
      }
      c.commit();
    } catch (...) {
      c.rollback();
      throw;
    }
  }
}

std::string describeConninfo(const std::string& conninfo) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (options == nullptr) {
    PQfreemem(error);
    return "(unreadable connection string)";
  }
  std::string shown;
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (o->val == nullptr || o->val[0] == '\0' || std::strcmp(o->keyword, "password") == 0) continue;
    if (!shown.empty()) shown += ' ';
    shown += std::string(o->keyword) + "=" + o->val;
  }
  PQconninfoFree(options);
  return shown.empty() ? "(defaults)" : shown;
}

}  // namespace qwel::board
