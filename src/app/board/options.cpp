#include "app/board/options.hpp"

#include <optional>
#include <tuple>

#include "app/args.hpp"
#include "app/board/database.hpp"
#include "app/host/script.hpp"

namespace qwel::board {

namespace {

unsigned long long wholeIn(const std::string& option, const std::string& text, unsigned long long low,
                           unsigned long long high) {
  const std::optional<unsigned long long> v = parseWhole(text);
  if (!v || *v < low || *v > high)
    throw UsageError(option + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                     ", not '" + text + "'");
  return *v;
}

// ADDRESS:PORT, the address in brackets when it is IPv6.
std::pair<std::string, int> hostAndPort(const std::string& option, const std::string& v) {
  const auto colon = v.rfind(':');
  if (colon == std::string::npos || colon == 0)
    throw UsageError(option + " takes ADDRESS:PORT (for example 127.0.0.1:8080), not '" + v + "'");
  std::string host = v.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return {host, static_cast<int>(wholeIn(option + "'s port", v.substr(colon + 1), 0, 65535))};
}

}  // namespace

BoardOptions parseBoardOptions(const std::vector<std::string>& args, const std::string& defaultAssets) {
  BoardOptions o;
  o.assets = defaultAssets;
  ArgReader a(args);
  while (a.next()) {
    const std::string& n = a.name();
    if (n == "--help" || n == "-h") {
      a.flag();
      o.help = true;
    } else if (readDatabaseOption(a, o.dataDir, o.postgres)) {
      // --data-dir or --postgres, taken
    } else if (n == "--listen") {
      std::tie(o.listenHost, o.listenPort) = hostAndPort(n, a.value());
    } else if (n == "--metrics-listen") {
      o.metricsListen = hostAndPort(n, a.value());
    } else if (n == "--max-connections") {
      o.maxConnections = static_cast<unsigned>(wholeIn(n, a.value(), 1, 1'000'000));
    } else if (n == "--address-connections") {
      o.addressConnections = static_cast<unsigned>(wholeIn(n, a.value(), 1, 1'000'000));
    } else if (n == "--head-seconds") {
      o.headSeconds = static_cast<unsigned>(wholeIn(n, a.value(), 1, 3600));
    } else if (n == "--body-seconds") {
      o.bodySeconds = static_cast<unsigned>(wholeIn(n, a.value(), 1, 3600));
    } else if (n == "--idle-seconds") {
      o.idleSeconds = static_cast<unsigned>(wholeIn(n, a.value(), 1, 3600));
    } else if (n == "--origin") {
      o.origins.push_back(a.value());
    } else if (n == "--assets") {
      o.assets = a.value();
    } else if (n == "--max-replay-bytes") {
      o.maxReplayBytes = static_cast<std::size_t>(wholeIn(n, a.value(), 1024, 64 << 20));
    } else if (n == "--max-verify-cpu-ms") {
      o.maxVerifyCpuMs = static_cast<std::int64_t>(wholeIn(n, a.value(), 1, 600'000));
    } else if (n == "--ticket-days") {
      o.ticketDays = static_cast<std::int64_t>(wholeIn(n, a.value(), 1, 365));
    } else if (n == "--clock-slack") {
      o.clockSlackSeconds = static_cast<std::int64_t>(wholeIn(n, a.value(), 0, 365 * 24 * 3600));
    } else if (n == "--address-rate") {
      o.addressRate = static_cast<double>(wholeIn(n, a.value(), 0, 1'000'000));
    } else if (n == "--register-rate") {
      o.registerRate = static_cast<double>(wholeIn(n, a.value(), 0, 1'000'000));
    } else if (n == "--player-rate") {
      o.playerRate = static_cast<double>(wholeIn(n, a.value(), 0, 1'000'000));
    } else if (n == "--ticket-rate") {
      o.ticketRate = static_cast<double>(wholeIn(n, a.value(), 0, 1'000'000));
    } else if (n == "--address-ticket-rate") {
      o.addressTicketRate = static_cast<double>(wholeIn(n, a.value(), 0, 1'000'000));
    } else if (n == "--kept-sessions") {
      o.keptSessions = static_cast<std::size_t>(wholeIn(n, a.value(), 0, 100'000));
    } else if (n == "--threads") {
      o.threads = static_cast<int>(wholeIn(n, a.value(), 1, 1024));
    } else if (n == "--behind-proxy") {
      a.flag();
      o.behindProxy = true;
    } else {
      throw UsageError("unknown argument '" + n + "'");
    }
  }
  return o;
}

std::string boardUsage() {
  return R"(usage: qwel-board [OPTIONS]
The online board of QWEL: keeps only the scores that posted replays prove.

  --data-dir DIR          where the SQLite database lives (DIR/board.sqlite)   [board-data]
  --postgres CONNINFO     use PostgreSQL instead (a libpq connection string or URI)
  --listen ADDR:PORT      the address to listen on; port 0 picks a free one    [127.0.0.1:8080]
  --origin ORIGIN         allow a browser page from ORIGIN (CORS); repeatable  [none]
  --assets DIR            the game's baked assets, for verifying replays
  --max-replay-bytes N    the largest replay taken                             [1048576]
  --max-verify-cpu-ms N   CPU time one verification may take                   [2000]
  --ticket-days N         how long a ticket takes posts                        [7]
  --clock-slack S         game time a session may have past its ticket's age  [60]
  --address-rate N        requests a minute from one address; 0: no limit     [600]
  --register-rate N       registrations an hour from one address; 0: no limit [30]
  --player-rate N         ticket and replay posts a minute by one player      [120]
  --ticket-rate N         tickets an hour for one player; 0: no limit          [30]
  --address-ticket-rate N tickets an hour for one address; 0: no limit         [240]
  --kept-sessions N       open sessions kept verified for their next post      [1024]
  --threads N             requests worked on at once                           [cores]
  --behind-proxy          take the client's address from X-Real-IP on loopback
                          (and cap no loopback address's connections)
  --max-connections N     connections open at once                             [4096]
  --address-connections N connections one address may hold open               [32]
  --head-seconds N        time for a request's head, from the connection's
                          start or its last answer                             [10]
  --body-seconds N        time for a request's body, from its head             [30]
  --idle-seconds N        a silent connection is closed after this             [5]
  --metrics-listen A:P    serve GET /metrics (counters, gauges) on A:P         [off]
  --help                  this text

qwel-board review list|clear|reject ...: the games kept off the board as no
person's play (qwel-board review --help).
)";
}

}  // namespace qwel::board
