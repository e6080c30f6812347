#include "app/board/review.hpp"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>

#include "app/args.hpp"
#include "app/board/database.hpp"
#include "app/host/script.hpp"
#include "runtime/messages.hpp"
#include "board/board_service.hpp"
#include "board/board_store.hpp"

namespace qwel::board {

namespace {

struct ReviewOptions {
  bool help = false;
  std::string action;  // list, clear, reject
  std::vector<std::int64_t> games;
  std::string dataDir = "board-data";
  std::optional<std::string> postgres;
  int limit = 100;
};

ReviewOptions parseReview(const std::vector<std::string>& args) {
  ReviewOptions o;
  ArgReader a(args);
  while (a.next()) {
    const std::string& n = a.name();
    if (n == "--help" || n == "-h") {
      a.flag();
      o.help = true;
      return o;
    } else if (readDatabaseOption(a, o.dataDir, o.postgres)) {
      // --data-dir or --postgres, taken
    } else if (n == "--limit") {
      const std::string v = a.value();
      const auto limit = parseWhole(v);
      if (!limit || *limit < 1 || *limit > 100000) throw UsageError("--limit takes a whole number from 1 to 100000");
      o.limit = static_cast<int>(*limit);
    } else if (n.rfind("--", 0) == 0) {
      throw UsageError("unknown argument '" + n + "'");
    } else if (o.action.empty()) {
      if (n != "list" && n != "clear" && n != "reject")
        throw UsageError("review takes list, clear or reject, not '" + n + "'");
      o.action = n;
    } else {
      const auto id = parseWhole(n);
      if (o.action == "list" || !id || *id > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()))
        throw UsageError("'" + n + "' is not a game's number (from review list)");
      o.games.push_back(static_cast<std::int64_t>(*id));
    }
  }
  if (o.action.empty()) throw UsageError("review takes list, clear or reject");
  if (o.action != "list" && o.games.empty()) throw UsageError("review " + o.action + " takes the numbers of the games");
  return o;
}

}  // namespace

std::string reviewUsage() {
  return R"(usage: qwel-board review list [--limit N] [--data-dir DIR | --postgres CONNINFO]
       qwel-board review clear GAME... [--data-dir DIR | --postgres CONNINFO]
       qwel-board review reject GAME... [--data-dir DIR | --postgres CONNINFO]
The games kept off the board as no person's play, with the reasons; clear puts
a game on the board as any verified game, reject keeps it off for good.
)";
}

int runReview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ReviewOptions o;
  try {
    o = parseReview(args);
  } catch (const UsageError& e) {
    err << "qwel-board review: " << escapeControl(e.what()) << "\n" << reviewUsage();
    return 2;
  }
  if (o.help) {
    out << reviewUsage();
    return 0;
  }
  // A reviewer's mistyped folder is said, not made.
  if (!o.postgres && !std::filesystem::exists(std::filesystem::path(o.dataDir) / "board.sqlite")) {
    err << "qwel-board review: there is no board database in " << escapeControl(o.dataDir) << '\n';
    return 1;
  }
  OpenedDatabase db;
  try {
    db = openDatabase(o.dataDir, o.postgres);
  } catch (const std::exception& e) {
    err << "qwel-board review: cannot open the database: " << escapeControl(e.what()) << '\n';
    return 1;
  }
  BoardStore store(db.connect);
  if (o.action == "list") {
    const std::vector<GameUnderReview> games = store.underReview(o.limit);
    if (games.empty()) out << "No games under review (" << db.where << ").\n";
    for (const GameUnderReview& g : games) {
      out << "game " << g.id << ": " << g.score << (g.score == 1 ? " potion" : " potions") << " by " << g.player;
      if (g.name) out << " \"" << escapeControl(*g.name) << "\"";
      out << ", ticket " << g.ticket << " game " << g.game << ", recorded " << isoUtc(g.recordedAt) << "\n  "
          << escapeControl(g.reasons) << "\n";
    }
    return 0;
  }
  int status = 0;
  for (const std::int64_t game : o.games) {
    if (store.decideReview(game, o.action == "clear")) {
      out << "game " << game
          << (o.action == "clear" ? " cleared: it counts on the board\n" : " rejected: it stays off the board\n");
    } else {
      err << "qwel-board review: game " << game << " is not under review\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace qwel::board
