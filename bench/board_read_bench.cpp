// qwel-board-read-bench: the board's reads at a million scores, on SQLite and
// on a private PostgreSQL, through the qwel-board binary on loopback. A board
// of 1,000,000 players is written straight into the database (scores drawn
// from an exponential spread of mean 6, so most players tie with a hundred
// thousand others; each best's game among 20 million), then clients read:
// the top 100, the page after rank 999,900, the neighbours and the rank (as
// `me`, and as every post answers it) of random players. Beside them, in the
// same run and on the same data, the forms they replace, run straight on the
// database: a rank counted with count(*), and the page at offset 999,900.
// Latency p50 and p99 per run; min / median / max over the runs.
//
//   qwel-board-read-bench [--players N] [--runs N] [--requests N]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <random>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "board/schema.hpp"
#include "board/secrets.hpp"
#include "support/board_process.hpp"
#include "support/figures.hpp"
#include "support/local_board.hpp"
#include "support/postgres_server.hpp"

namespace {

using namespace qwel;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 4;
constexpr int kSignedPlayers = 2000;  // players whose tokens the clients know
constexpr double kMeanScore = 6;

struct Options {
  int players = 1'000'000, runs = 5, requests = 400;
};

// The engine's spelling of what the fill needs.
struct Dialect {
  std::string series;  // a FROM clause of i from 1 to N
  std::string hex(const std::string& v, int digits) const {
    return postgres ? "lpad(to_hex(" + v + "), " + std::to_string(digits) + ", '0')"
                    : "printf('%0" + std::to_string(digits) + "x', " + v + ")";
  }
  bool postgres = false;
};

std::string tokenOf(int i) {
  char text[65];
  std::snprintf(text, sizeof text, "%064x", i);
  return text;
}

std::string idOf(int i) {
  char text[33];
  std::snprintf(text, sizeof text, "%032x", i);
  return text;
}

// The board of n players, written in bulk: a player, a ticket, a game and
// its best each, the counts filled from the bests as the upgrade fills them.
void fill(const support::BoardDatabase& db, int n) {
  support::RawSql sql(db);
  Dialect d;
  d.postgres = sql.postgres();
  d.series = d.postgres ? "generate_series(1::bigint, " + std::to_string(n) + "::bigint) AS s(i)"
                        : "(WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
                              std::to_string(n) + ") SELECT i FROM s) AS s";
  if (!d.postgres) sql.exec("PRAGMA synchronous = OFF");
  sql.exec("BEGIN");
  // Each score's share of a million, cut from the exponential spread.
  sql.exec("CREATE TABLE bench_spread (score INTEGER, low BIGINT, high BIGINT)");
  double below = 0;
  for (int score = 0; below < 1'000'000; ++score) {
    const double upTo = std::ceil(1'000'000 * (1 - std::exp(-(score + 1) / kMeanScore)));
    sql.exec("INSERT INTO bench_spread VALUES (" + std::to_string(score) + ", " + std::to_string(std::int64_t(below)) +
             ", " + std::to_string(std::int64_t(upTo)) + ")");
    below = upTo;
  }
  sql.exec("INSERT INTO players (id, token_hash, name, created_at) SELECT " + d.hex("i", 32) + ", " + d.hex("i", 64) +
           ", NULL, 0 FROM " + d.series);
  sql.exec("INSERT INTO tickets (id, player, seed, platform, issued_at, expires_at, closed, games, holds_best) SELECT " +
           d.hex("i", 32) + ", " + d.hex("i", 32) + ", 1, 'android', 0, 0, 1, 1, 1 FROM " + d.series);
  sql.exec(std::string("INSERT INTO games (id, ticket, game_no, player, score, flagged, recorded_at) ") +
           (d.postgres ? "OVERRIDING SYSTEM VALUE " : "") + "SELECT i * 20 - (i * 7919) % 20, " + d.hex("i", 32) +
           ", 1, " + d.hex("i", 32) +
           ", (SELECT score FROM bench_spread WHERE (i * 2654435761) % 1000000 >= low AND "
           "(i * 2654435761) % 1000000 < high), 0, 0 FROM " +
           d.series);
  sql.exec("INSERT INTO bests (player, score, game_id, place) SELECT player, score, id, score * 17592186044416 - id "
           "FROM games");
  for (const std::string& s : board::rankCountsFromBests()) sql.exec(s);
  // The clients sign in as some of them.
  for (int k = 1; k <= kSignedPlayers; ++k) {
    const int i = 1 + static_cast<int>((static_cast<std::int64_t>(k) * 7'368'787) % n);
    sql.exec("UPDATE players SET token_hash = '" + board::sha256Hex(tokenOf(i)) + "' WHERE id = '" + idOf(i) + "'");
  }
  // What the replaced forms ran on.
  sql.exec("CREATE INDEX bench_bests_order ON bests (score DESC, game_id)");
  sql.exec("COMMIT");
  if (d.postgres) {
    sql.exec("SELECT setval(pg_get_serial_sequence('games', 'id'), " + std::to_string(std::int64_t{n} * 20) + ")");
    sql.exec("VACUUM ANALYZE");
  }
}

struct Latencies {
  std::vector<double> p50, p99;
  void add(std::vector<double> ms) {
    p50.push_back(support::quantile(ms, 0.5));
    p99.push_back(support::quantile(ms, 0.99));
  }
};

// kClients clients asking, requests times in all, for the path of each
// ask; each answer must be 200.
std::vector<double> timed(int port, int requests, const std::function<std::pair<std::string, std::string>(int)>& ask) {
  std::vector<std::vector<double>> each(kClients);
  std::vector<std::thread> clients;
  std::atomic<int> failed{0};
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      httplib::Client http("127.0.0.1", port);
      http.set_read_timeout(60, 0);
      for (int k = c; k < requests; k += kClients) {
        const auto [path, token] = ask(k);
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        const auto sent = Clock::now();
        const auto r = http.Get(path.c_str(), headers);
        each[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (!r || r->status != 200) ++failed;
      }
    });
  for (std::thread& t : clients) t.join();
  if (failed > 0) throw std::runtime_error(std::to_string(failed.load()) + " reads failed");
  std::vector<double> all;
  for (const auto& e : each) all.insert(all.end(), e.begin(), e.end());
  return all;
}

std::vector<double> timedSql(support::RawSql& sql, int times, const std::string& query) {
  std::vector<double> ms;
  for (int k = 0; k < times; ++k) {
    const auto start = Clock::now();
    (void)sql.value(query);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return ms;
}

void measure(const std::string& engine, const support::BoardDatabase& db, const std::vector<std::string>& databaseArgs,
             const std::filesystem::path& folder, const Options& o) {
  const auto filling = Clock::now();
  fill(db, o.players);
  std::printf("board reads, %s: %d players written in %.0f s\n", engine.c_str(), o.players,
              std::chrono::duration<double>(Clock::now() - filling).count());
  std::vector<std::string> args = databaseArgs;
  for (const char* a : {"--address-rate", "0", "--read-rate", "0", "--threads", "4"}) args.emplace_back(a);
  support::BoardProcess board(QWEL_BOARD_BINARY, args, folder / (engine + ".out"));
  support::RawSql sql(db);

  // The cursor of rank 999,900 (or as deep as the board goes), and the
  // player at the very bottom.
  const int deep = std::max(1, o.players - 100);
  httplib::Client http("127.0.0.1", board.port());
  const std::string deepCursor = [&] {
    const std::string row =
        sql.value("SELECT score || '.' || game_id FROM bests ORDER BY place DESC LIMIT 1 OFFSET " + std::to_string(deep - 1));
    return row;
  }();
  const std::string bottom = sql.value("SELECT score || ' ' || game_id FROM bests ORDER BY place ASC LIMIT 1");
  const std::string bottomScore = bottom.substr(0, bottom.find(' ')), bottomGame = bottom.substr(bottom.find(' ') + 1);

  Latencies top, page, around, me, countRank, offsetPage;
  std::mt19937 random(7);
  for (int run = 0; run < o.runs; ++run) {
    std::vector<int> who(static_cast<std::size_t>(o.requests));
    for (int& w : who) w = std::uniform_int_distribution(1, o.players)(random);
    top.add(timed(board.port(), o.requests, [](int) { return std::pair<std::string, std::string>{"/v1/board/top?limit=100", ""}; }));
    page.add(timed(board.port(), o.requests, [&](int) {
      return std::pair<std::string, std::string>{"/v1/board/top?limit=100&after=" + deepCursor, ""};
    }));
    around.add(timed(board.port(), o.requests, [&](int k) {
      return std::pair<std::string, std::string>{"/v1/board/around/" + idOf(who[static_cast<std::size_t>(k)]) + "?span=5", ""};
    }));
    me.add(timed(board.port(), o.requests, [&](int k) {
      const int i = 1 + static_cast<int>((static_cast<std::int64_t>(1 + k % kSignedPlayers) * 7'368'787) % o.players);
      return std::pair<std::string, std::string>{"/v1/players/me", tokenOf(i)};
    }));
    countRank.add(timedSql(sql, 20, "SELECT count(*) FROM bests WHERE score > " + bottomScore + " OR (score = " +
                                        bottomScore + " AND game_id < " + bottomGame + ")"));
    offsetPage.add(timedSql(sql, 3, "SELECT count(*) FROM (SELECT b.player, p.name, b.score FROM bests b JOIN players p "
                                    "ON p.id = b.player ORDER BY b.score DESC, b.game_id ASC LIMIT 100 OFFSET " +
                                        std::to_string(deep - 1) + ") page"));
  }
  board.process().stop(SIGTERM, std::chrono::seconds(10));
  const std::string at = "board reads, " + engine + ", " + std::to_string(o.players) + " scores: ";
  auto both = [&](const std::string& what, const Latencies& l) {
    support::printSpread(at + what + " p50", l.p50, "ms");
    support::printSpread(at + what + " p99", l.p99, "ms");
  };
  both("top 100", top);
  both("page after rank " + std::to_string(deep), page);
  both("around a random player", around);
  both("rank (me) of a random player", me);
  both("reference: count(*) rank at the bottom", countRank);
  both("reference: offset " + std::to_string(deep - 1), offsetPage);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options o;
    for (int k = 1; k + 1 < argc; k += 2) {
      const std::string name = argv[k];
      const int value = std::stoi(argv[k + 1]);
      if (name == "--players") o.players = std::max(1000, value);
      else if (name == "--runs") o.runs = std::max(1, value);
      else if (name == "--requests") o.requests = std::max(10, value);
      else throw std::runtime_error("unknown option " + name);
    }
    const std::filesystem::path folder = support::temporaryFolder("qwel-board-read");
    std::printf("board reads: %d players, %d runs of %d requests a kind from %d clients; loopback, 4 server threads\n",
                o.players, o.runs, o.requests, kClients);

    const support::BoardDatabase sqlite{folder / "board.sqlite", ""};
    (void)support::migratedDatabase(sqlite);
    measure("SQLite", sqlite, {"--data-dir", folder.string()}, folder, o);

    std::string why;
    auto postgres = support::PostgresServer::start(why);
    if (!postgres) throw std::runtime_error(why);
    const support::BoardDatabase pg{{}, support::freshPostgresDatabase(postgres->conninfo(), "reads")};
    (void)support::migratedDatabase(pg);
    measure("PostgreSQL", pg, {"--postgres", pg.conninfo}, folder, o);
    postgres.reset();
    std::filesystem::remove_all(folder);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qwel-board-read-bench: %s\n", e.what());
    return 1;
  }
}
