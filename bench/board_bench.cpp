// qwel-board-bench: the board's figures on loopback. For SQLite and for a
// private PostgreSQL server, several runs of concurrent clients posting
// verified session replays to the qwel-board binary: verified submissions
// per second per core (over the server process's own CPU time), per second
// of wall time, and the latency of a post (p50, p99). Min / median / max
// over the runs. Tickets are issued and replays played before the timing
// starts, so the clients' own work is not measured.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <httplib.h>

#include "support/board_process.hpp"
#include "support/local_board.hpp"
#include "support/played_replay.hpp"
#include "support/postgres_server.hpp"

namespace {

using namespace qwel;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 8, kPostsPerClient = 50, kRuns = 5, kServerThreads = 8;
constexpr int kPotions = 8;  // each game: 8 potions and a miss

struct RunFigures {
  double perCore, perSecond, p50Ms, p99Ms;
};

// The CPU time a process has used, in seconds (user and system).
double cpuSecondsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int k = 3; k < 14; ++k) fields >> skip;
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Prepared {
  std::string token;
  std::vector<std::pair<std::string, std::string>> posts;  // ticket, replay
};

RunFigures run(const std::vector<std::string>& databaseArgs, const std::filesystem::path& out) {
  support::BoardProcess board(QWEL_BOARD_BINARY,
                              [&] {
                                std::vector<std::string> a = databaseArgs;
                                for (const char* s : {"--address-rate", "0", "--register-rate", "0", "--player-rate",
                                                      "0", "--ticket-rate", "0", "--address-ticket-rate", "0",
                                                      "--threads"})
                                  a.emplace_back(s);
                                a.push_back(std::to_string(kServerThreads));
                                return a;
                              }(),
                              out);
  std::vector<Prepared> clients(kClients);
  std::vector<std::thread> workers;
  for (int k = 0; k < kClients; ++k)
    workers.emplace_back([&, k] {
      httplib::Client http("127.0.0.1", board.port());
      const auto player = nlohmann::json::parse(http.Post("/v1/players", "{}", "application/json")->body);
      clients[k].token = player["token"];
      const httplib::Headers auth{{"Authorization", "Bearer " + clients[k].token}};
      for (int n = 0; n < kPostsPerClient; ++n) {
        const auto t = nlohmann::json::parse(
            http.Post("/v1/tickets", auth, R"({"platform": "android"})", "application/json")->body);
        clients[k].posts.emplace_back(
            t["ticket"], support::playedReplay(QWEL_ASSET_DIR, t["seed"].get<std::uint32_t>(), "android", {{kPotions}}));
      }
    });
  for (std::thread& w : workers) w.join();
  workers.clear();

  std::vector<std::vector<double>> latencies(kClients);
  std::atomic<int> failed{0};
  const double cpuBefore = cpuSecondsOf(board.process().pid());
  const auto start = Clock::now();
  for (int k = 0; k < kClients; ++k)
    workers.emplace_back([&, k] {
      httplib::Client http("127.0.0.1", board.port());
      http.set_read_timeout(60, 0);
      const httplib::Headers auth{{"Authorization", "Bearer " + clients[k].token}};
      for (const auto& [ticket, replay] : clients[k].posts) {
        const auto sent = Clock::now();
        const auto r = http.Post(("/v1/tickets/" + ticket + "/replay").c_str(), auth, replay, "text/plain");
        latencies[k].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (!r || r->status != 200) ++failed;
      }
    });
  for (std::thread& w : workers) w.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = cpuSecondsOf(board.process().pid()) - cpuBefore;
  board.process().stop(SIGTERM, std::chrono::seconds(10));
  if (failed > 0) throw std::runtime_error(std::to_string(failed.load()) + " posts failed");

  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  auto at = [&](double q) { return all[std::min(all.size() - 1, static_cast<std::size_t>(q * static_cast<double>(all.size())))]; };
  const double posts = static_cast<double>(all.size());
  return {posts / cpu, posts / wall, at(0.50), at(0.99)};
}

void report(const std::string& engine, const std::vector<RunFigures>& runs) {
  auto line = [&](const char* what, double RunFigures::*field, const char* unit) {
    std::vector<double> v;
    for (const RunFigures& r : runs) v.push_back(r.*field);
    std::sort(v.begin(), v.end());
    std::printf("board %-10s %-34s min %8.1f  median %8.1f  max %8.1f %s\n", engine.c_str(), what, v.front(),
                v[v.size() / 2], v.back(), unit);
  };
  line("verified submissions per core", &RunFigures::perCore, "/s of server CPU");
  line("verified submissions, 8 clients", &RunFigures::perSecond, "/s");
  line("post latency p50", &RunFigures::p50Ms, "ms");
  line("post latency p99", &RunFigures::p99Ms, "ms");
}

}  // namespace

int main() {
  try {
    std::string pattern = (std::filesystem::temp_directory_path() / "qwel-board-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    const std::filesystem::path folder = pattern;
    std::printf("board: %d clients x %d posts a run, %d runs, %d server threads, games of %d potions; loopback\n",
                kClients, kPostsPerClient, kRuns, kServerThreads, kPotions);

    std::vector<RunFigures> sqlite;
    for (int r = 0; r < kRuns; ++r)
      sqlite.push_back(run({"--data-dir", (folder / ("sqlite-" + std::to_string(r))).string()},
                           folder / ("sqlite-" + std::to_string(r) + ".out")));
    report("SQLite", sqlite);

    std::string why;
    auto postgres = support::PostgresServer::start(why);
    if (!postgres) throw std::runtime_error(why);
    std::vector<RunFigures> pg;
    for (int r = 0; r < kRuns; ++r) {
      const std::string conninfo = support::freshPostgresDatabase(postgres->conninfo(), "bench_" + std::to_string(r));
      pg.push_back(run({"--postgres", conninfo}, folder / ("pg-" + std::to_string(r) + ".out")));
    }
    report("PostgreSQL", pg);
    postgres.reset();
    std::filesystem::remove_all(folder);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qwel-board-bench: %s\n", e.what());
    return 1;
  }
}
