// qwel-board-stack-bench: the board scaled out, as deployed: 1, 2 and 4
// qwel-board processes, each pinned to a core of its own, on one private
// PostgreSQL, behind nginx on loopback. Clients post verified one-game
// session replays of realistic games (20 to 50 potions) through the proxy,
// a few connections per process, each waiting for its answer before the
// next post. Per run: posts a second, the latency of a post (p50, p99), and
// what each part of the stack spent per post: the boards' CPU (as posts per
// CPU second), PostgreSQL's, nginx's, and the clients' own, which shows
// they are not what limits the figures. Min / median / max over the runs.
//
// Tickets are issued and replays played before any timing, and the posts
// wait until every ticket is older than the game played on it, as a real
// player's would be.
//
//   qwel-board-stack-bench [--runs N] [--posts N] [--processes 1,2,4]
//                          [--connections N] [--threads N] [--cores a,b,c,d]
#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/board_stack.hpp"
#include "support/figures.hpp"
#include "support/local_board.hpp"
#include "support/played_replay.hpp"
#include "support/postgres_server.hpp"

namespace {

using namespace qwel;
using Clock = std::chrono::steady_clock;

struct Options {
  int runs = 5;
  int postsPerProcess = 1500;      // posts of a run, per board process
  std::vector<int> processes{1, 2, 4};
  int connectionsPerProcess = 6;   // clients posting at once, per board process
  int threads = 4;                 // each board's --threads
  std::vector<int> cores;          // where the boards run; the machine's last ones
  int players = 64;
  int minPotions = 20, maxPotions = 50;
};

// Options every board of the benchmark runs with: no limits that a load
// from one address would meet.
const std::vector<std::string> kBoardArgs{"--address-rate", "0", "--register-rate", "0", "--player-rate", "0",
                                          "--read-rate", "0", "--ticket-rate", "0", "--address-ticket-rate", "0"};

std::vector<int> numbers(const std::string& text) {
  std::vector<int> out;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::stoi(item));
  if (out.empty()) throw std::runtime_error("a list of numbers is needed, not '" + text + "'");
  return out;
}

// The game time a replay plays: its waits, in seconds.
double gameSeconds(const std::string& replay) {
  double ms = 0;
  std::istringstream in(replay);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("wait ", 0) == 0) ms += std::stod(line.substr(5));
  return ms / 1000;
}

// A process's CPU and that of its children, live or ended, in seconds.
double treeCpuSeconds(pid_t root) {
  double total = support::cpuSecondsOf(root, true);
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* e = readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
      if (pid <= 0) continue;
      std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
      std::string text;
      std::getline(in, text);
      const auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream fields(text.substr(close + 2));
      std::string state;
      pid_t parent = 0;
      fields >> state >> parent;
      if (parent == root) total += support::cpuSecondsOf(pid);
    }
    closedir(proc);
  }
  return total;
}

double ownCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

struct Post {
  std::string token, ticket, replay;
};

// Players, their tickets and the replays of the games played on them, made
// through a board of the database before any timing.
std::vector<Post> prepare(const std::string& conninfo, const std::filesystem::path& folder, const Options& o,
                          std::size_t count, double& longestGame) {
  support::BoardStackConfig config;
  config.boardBinary = QWEL_BOARD_BINARY;
  config.folder = folder / "prepare";
  config.conninfo = conninfo;
  config.processes = 1;
  config.boardArgs = kBoardArgs;
  support::BoardStack stack(config);
  std::vector<Post> posts(count);
  std::vector<std::thread> makers;
  const unsigned makersCount = std::max(2u, std::min(8u, std::thread::hardware_concurrency() / 2));
  std::atomic<int> failed{0};
  std::vector<double> longest(makersCount, 0);
  for (unsigned m = 0; m < makersCount; ++m)
    makers.emplace_back([&, m] {
      httplib::Client http("127.0.0.1", stack.port());
      std::mt19937 random(m);
      std::vector<std::string> tokens;
      for (int p = 0; p < o.players / static_cast<int>(makersCount) + 1; ++p) {
        const auto r = http.Post("/v1/players", "{}", "application/json");
        if (!r || r->status != 201) {
          if (failed++ == 0) std::fprintf(stderr, "a registration failed: %s\n", r ? r->body.c_str() : httplib::to_string(r.error()).c_str());
          return;
        }
        tokens.push_back(nlohmann::json::parse(r->body)["token"]);
      }
      for (std::size_t k = m; k < count; k += makersCount) {
        Post& post = posts[k];
        post.token = tokens[k % tokens.size()];
        const auto r = http.Post("/v1/tickets", {{"Authorization", "Bearer " + post.token}}, R"({"platform": "android"})",
                                 "application/json");
        if (!r || r->status != 201) {
          if (failed++ == 0) std::fprintf(stderr, "a ticket failed: %s\n", r ? r->body.c_str() : "no answer");
          return;
        }
        const auto t = nlohmann::json::parse(r->body);
        post.ticket = t["ticket"];
        const int potions = std::uniform_int_distribution(o.minPotions, o.maxPotions)(random);
        // A person's timing (25 ms of spread), in games longer than most
        // people's: the cost of a post is the cost of its potions.
        const auto seed = t["seed"].get<std::uint32_t>();
        post.replay =
            support::playedReplay(QWEL_ASSET_DIR, seed, "android", {{potions}}, support::personsTiming(25, seed));
        longest[m] = std::max(longest[m], gameSeconds(post.replay));
      }
    });
  for (std::thread& t : makers) t.join();
  if (failed > 0) throw std::runtime_error("the posts could not be prepared; see " + config.folder.string());
  longestGame = *std::max_element(longest.begin(), longest.end());
  return posts;
}

struct RunFigures {
  double postsPerSecond, p50, p99, perBoardCpuSecond, postgresMsPerPost, proxyMsPerPost, clientMsPerPost;
};

RunFigures run(const std::string& conninfo, pid_t postgres, const std::filesystem::path& folder, const Options& o,
               int processes, const std::vector<Post>& posts) {
  support::BoardStackConfig config;
  config.boardBinary = QWEL_BOARD_BINARY;
  config.folder = folder;
  config.conninfo = conninfo;
  config.processes = processes;
  config.threads = o.threads;
  config.boardArgs = kBoardArgs;
  config.cores = o.cores;
  config.perAddressConnections = 0;  // every client is on loopback
  support::BoardStack stack(config);
  const int connections = o.connectionsPerProcess * processes;
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(connections));
  std::atomic<int> failed{0};
  std::atomic<std::size_t> next{0};

  auto boardsCpu = [&] {
    double s = 0;
    for (const pid_t pid : stack.boardPids()) s += support::cpuSecondsOf(pid);
    return s;
  };
  const double boardsBefore = boardsCpu(), postgresBefore = treeCpuSeconds(postgres),
               proxyBefore = support::cpuSecondsOf(stack.proxyPid()), clientBefore = ownCpuSeconds();
  const auto start = Clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < connections; ++c)
    clients.emplace_back([&, c] {
      httplib::Client http("127.0.0.1", stack.port());
      http.set_read_timeout(60, 0);
      for (std::size_t k; (k = next++) < posts.size();) {
        const Post& p = posts[k];
        const auto sent = Clock::now();
        const auto r = http.Post(("/v1/tickets/" + p.ticket + "/replay").c_str(),
                                 {{"Authorization", "Bearer " + p.token}}, p.replay, "text/plain");
        latencies[static_cast<std::size_t>(c)].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (!r || r->status != 200) {
          if (failed++ == 0)
            std::fprintf(stderr, "a post failed: %s\n", r ? (std::to_string(r->status) + " " + r->body).c_str() : "no answer");
        }
      }
    });
  for (std::thread& t : clients) t.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double boards = boardsCpu() - boardsBefore, pg = treeCpuSeconds(postgres) - postgresBefore,
               proxy = support::cpuSecondsOf(stack.proxyPid()) - proxyBefore, client = ownCpuSeconds() - clientBefore;
  if (failed > 0) throw std::runtime_error(std::to_string(failed.load()) + " posts failed; see " + folder.string());
  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  const double n = static_cast<double>(all.size());
  return {n / wall, support::quantile(all, 0.5), support::quantile(all, 0.99), n / boards, 1000 * pg / n,
          1000 * proxy / n, 1000 * client / n};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options o;
    for (int k = 1; k + 1 < argc; k += 2) {
      const std::string name = argv[k], value = argv[k + 1];
      if (name == "--runs") o.runs = std::max(1, std::stoi(value));
      else if (name == "--posts") o.postsPerProcess = std::max(10, std::stoi(value));
      else if (name == "--processes") o.processes = numbers(value);
      else if (name == "--connections") o.connectionsPerProcess = std::max(1, std::stoi(value));
      else if (name == "--threads") o.threads = std::max(1, std::stoi(value));
      else if (name == "--cores") o.cores = numbers(value);
      else throw std::runtime_error("unknown option " + name);
    }
    const int most = *std::max_element(o.processes.begin(), o.processes.end());
    if (o.cores.empty()) {
      const int cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
      for (int k = 0; k < most; ++k) o.cores.push_back(std::max(0, cpus - 1 - k));
    }
    const std::filesystem::path folder = support::temporaryFolder("qwel-board-stack");
    std::string why;
    auto postgres = support::PostgresServer::start(why);
    if (!postgres) throw std::runtime_error(why);
    const std::string conninfo = support::freshPostgresDatabase(postgres->conninfo(), "stack");
    (void)support::migratedDatabase({{}, conninfo});

    std::size_t total = 0;
    for (const int p : o.processes) total += static_cast<std::size_t>(o.runs * o.postsPerProcess * p);
    std::printf("board stack: nginx -> 1..%d qwel-board processes (%d threads, each pinned to a core) -> PostgreSQL; "
                "%d connections a process; %d runs of %d posts a process; games of %d-%d potions\n",
                most, o.threads, o.connectionsPerProcess, o.runs, o.postsPerProcess, o.minPotions, o.maxPotions);
    std::fflush(stdout);
    double longestGame = 0;
    const auto preparing = Clock::now();
    const std::vector<Post> posts = prepare(conninfo, folder, o, total, longestGame);
    // No post may come before its ticket is as old as its game.
    const auto ready = preparing + std::chrono::milliseconds(static_cast<long>(1000 * longestGame) + 2000);
    std::printf("board stack: %zu posts prepared in %.0f s; the longest game is %.0f s of game time\n", total,
                std::chrono::duration<double>(Clock::now() - preparing).count(), longestGame);
    std::fflush(stdout);
    std::this_thread::sleep_until(ready);

    double replayBytes = 0;
    for (const Post& p : posts) replayBytes += static_cast<double>(p.replay.size());
    support::RawSql sql({{}, conninfo});
    const double sizeBefore = std::stod(sql.value("SELECT pg_database_size(current_database())"));

    std::size_t used = 0;
    std::vector<double> medianRate;
    for (const int processes : o.processes) {
      std::vector<RunFigures> runs;
      for (int r = 0; r < o.runs; ++r) {
        const std::size_t count = static_cast<std::size_t>(o.postsPerProcess * processes);
        const std::vector<Post> slice(posts.begin() + static_cast<long>(used), posts.begin() + static_cast<long>(used + count));
        used += count;
        runs.push_back(run(conninfo, postgres->pid(), folder / ("run-" + std::to_string(processes) + "-" + std::to_string(r)),
                           o, processes, slice));
      }
      const std::string at = "board stack, " + std::to_string(processes) + (processes == 1 ? " process: " : " processes: ");
      auto line = [&](const char* what, double RunFigures::*field, const char* unit) {
        std::vector<double> v;
        for (const RunFigures& f : runs) v.push_back(f.*field);
        support::printSpread(at + what, v, unit);
        return support::quantile(v, 0.5);
      };
      medianRate.push_back(line("posts", &RunFigures::postsPerSecond, "/s"));
      line("post latency p50", &RunFigures::p50, "ms");
      line("post latency p99", &RunFigures::p99, "ms");
      line("posts per board CPU second", &RunFigures::perBoardCpuSecond, "/s");
      line("PostgreSQL CPU per post", &RunFigures::postgresMsPerPost, "ms");
      line("nginx CPU per post", &RunFigures::proxyMsPerPost, "ms");
      line("the clients' own CPU per post", &RunFigures::clientMsPerPost, "ms");
    }
    // What the posts left in the database: their games, tickets and
    // replays (PostgreSQL compresses long texts), with the indexes.
    const double stored = std::stod(sql.value("SELECT pg_database_size(current_database())")) - sizeBefore;
    const double gameRow = std::stod(sql.value("SELECT pg_total_relation_size('games') / greatest(count(*), 1) FROM games"));
    const std::string doubted = sql.value("SELECT count(*) FROM games WHERE review = 'pending'");
    std::printf("board stack: a replay is %.0f bytes on average; the database grew by %.0f bytes a post, of which a "
                "game's row and its indexes are %.0f; %s of %zu games are under review (and their reasons kept)\n",
                replayBytes / static_cast<double>(posts.size()), stored / static_cast<double>(used), gameRow,
                doubted.c_str(), used);
    for (std::size_t k = 1; k < o.processes.size(); ++k)
      std::printf("board stack: %d processes post %.2f times as much as %d (median runs)\n", o.processes[k],
                  medianRate[k] / medianRate[0], o.processes[0]);
    postgres.reset();
    std::filesystem::remove_all(folder);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qwel-board-stack-bench: %s\n", e.what());
    return 1;
  }
}
