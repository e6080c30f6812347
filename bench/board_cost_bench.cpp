// qwel-board-cost-bench: what posts cost the qwel-board binary, each figure
// beside its reference in the same run, min / median / max over the runs.
//
//   sessions   20-game sessions posted at each game over: the whole replay
//              each time to a board that keeps nothing (the reference), and
//              carried on (?revision&from) to one that keeps the session's
//              verification: server CPU and bytes sent per session
//   memory     the server's resident memory per session it keeps
//   attackers  an honest player's post latency alone, and with 15 players
//              posting 440 kB of `miss`/`again` on tickets a day old (refused
//              unplayed: more inputs than a game holds), or 650 kB of them
//              paced by waits to pass that (each played to the CPU cap, then
//              its player waits)
//
// Sessions are posted at once rather than as they are played, so the board
// runs with a day of clock slack (as if every ticket were a day old).
#include <unistd.h>

#include <httplib.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "support/board_process.hpp"
#include "support/played_replay.hpp"

namespace {

using namespace qwel;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3, kSessions = 4, kGames = 20, kKept = 200, kAttackers = 15;
constexpr auto kAttackWindow = std::chrono::seconds(15);

std::vector<std::string> procFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  std::istringstream s(text.substr(text.rfind(')') + 2));
  std::vector<std::string> out;
  for (std::string f; s >> f;) out.push_back(f);
  return out;
}
double cpuSecondsOf(pid_t pid) {
  const auto f = procFields(pid);  // utime and stime are fields 14 and 15
  return (std::stod(f.at(11)) + std::stod(f.at(12))) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
double residentMbOf(pid_t pid) {
  return std::stod(procFields(pid).at(21)) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

support::BoardProcess board(const std::filesystem::path& dir, std::vector<std::string> more) {
  std::vector<std::string> args{"--data-dir",    dir.string(), "--address-rate", "0",    "--register-rate",       "0",
                                "--player-rate", "0",          "--ticket-rate",  "0",    "--address-ticket-rate", "0",
                                "--threads",     "8",          "--clock-slack",  "86400"};
  args.insert(args.end(), more.begin(), more.end());
  return support::BoardProcess(QWEL_BOARD_BINARY, args, dir.string() + ".out");
}

struct Player {
  std::string token;
};

class Client {
 public:
  explicit Client(int port) : http_("127.0.0.1", port) { http_.set_read_timeout(120, 0); }
  Player join() {
    const auto r = http_.Post("/v1/players", "{}", "application/json");
    if (!r || r->status != 201) throw std::runtime_error("registration failed");
    return {json::parse(r->body)["token"]};
  }
  std::pair<std::string, std::uint32_t> ticket(const Player& p) {
    const auto r = http_.Post("/v1/tickets", auth(p), R"({"platform": "android"})", "application/json");
    if (!r || r->status != 201) throw std::runtime_error("no ticket");
    const json t = json::parse(r->body);
    return {t["ticket"], t["seed"]};
  }
  httplib::Result post(const Player& p, const std::string& path, const std::string& body) {
    return http_.Post(path, auth(p), body, "text/plain");
  }

 private:
  static httplib::Headers auth(const Player& p) { return {{"Authorization", "Bearer " + p.token}}; }
  httplib::Client http_;
};

std::size_t sharedLines(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  while (n > 0 && a[n - 1] != '\n') --n;
  return n;
}

struct SessionFigures {
  double cpuMsPerSession, kbPerSession;
};

// Posts each session's replay at each of its game overs; with single, each
// game is a session of its own instead (a ticket each): the floor.
SessionFigures postSessions(const std::filesystem::path& dir, bool carryOn, bool single = false) {
  support::BoardProcess b = board(dir, carryOn ? std::vector<std::string>{}
                                               : std::vector<std::string>{"--kept-sessions", "0"});
  Client c(b.port());
  const Player p = c.join();
  // Sessions of person-like play (a 25 ms spread), games of 5 to 25 potions.
  std::mt19937 lengths(17);
  std::vector<std::pair<std::string, std::vector<std::string>>> sessions;
  for (int s = 0; s < kSessions; ++s) {
    const auto [ticket, seed] = c.ticket(p);
    std::vector<support::PlayedGame> games;
    std::vector<std::string> replays;
    for (int g = 0; g < kGames; ++g) {
      games.push_back({std::uniform_int_distribution(5, 25)(lengths)});
      if (single) {
        const auto [own, ownSeed] = g == 0 ? std::pair{ticket, seed} : c.ticket(p);
        sessions.emplace_back(own, std::vector<std::string>{
                                       support::playedReplay(QWEL_ASSET_DIR, ownSeed, "android", {games.back()},
                                                             support::personsTiming(25, ownSeed))});
      } else {
        replays.push_back(
            support::playedReplay(QWEL_ASSET_DIR, seed, "android", games, support::personsTiming(25, seed)));
      }
    }
    if (!single) sessions.emplace_back(ticket, std::move(replays));
  }
  const double before = cpuSecondsOf(b.process().pid());
  double bytes = 0;
  for (const auto& [ticket, replays] : sessions) {
    std::string acknowledged;
    long revision = 0;
    for (const std::string& replay : replays) {
      std::string path = "/v1/tickets/" + ticket + "/replay", body = replay;
      if (carryOn && revision > 0) {
        const std::size_t from = sharedLines(acknowledged, replay);
        path += "?revision=" + std::to_string(revision) + "&from=" + std::to_string(from);
        body = replay.substr(from);
      }
      const auto r = c.post(p, path, body);
      if (!r || r->status != 200) throw std::runtime_error("a session's post failed: " + (r ? r->body : "no answer"));
      bytes += static_cast<double>(body.size());
      acknowledged = replay;
      revision = json::parse(r->body).value("revision", 0L);
    }
  }
  const double cpu = cpuSecondsOf(b.process().pid()) - before;
  b.process().stop(SIGTERM, std::chrono::seconds(10));
  return {cpu * 1000 / kSessions, bytes / 1024 / kSessions};
}

// The server's memory per kept session: the first game of many sessions.
double memoryPerKeptSession(const std::filesystem::path& dir) {
  support::BoardProcess b = board(dir, {"--kept-sessions", std::to_string(kKept)});
  Client c(b.port());
  const Player p = c.join();
  auto postFirstGame = [&] {
    const auto [ticket, seed] = c.ticket(p);
    const auto r = c.post(p, "/v1/tickets/" + ticket + "/replay",
                          support::playedReplay(QWEL_ASSET_DIR, seed, "android", {{5}},
                                                support::personsTiming(25, seed)));
    if (!r || r->status != 200) throw std::runtime_error("a first game's post failed");
  };
  for (int k = 0; k < 20; ++k) postFirstGame();  // the server's own start-up memory settles
  const double before = residentMbOf(b.process().pid());
  for (int k = 0; k < kKept; ++k) postFirstGame();
  const double after = residentMbOf(b.process().pid());
  b.process().stop(SIGTERM, std::chrono::seconds(10));
  return (after - before) * 1024 / kKept;
}

struct AttackFigures {
  double p50Ms, p99Ms, maxMs, serverCores;
  int refused, slowed;
  std::string codes;  // of the attackers' refusals
};

AttackFigures honestUnderAttack(const std::filesystem::path& dir, int attackers, bool paced) {
  support::BoardProcess b = board(dir, {});
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0}, slowed{0};
  std::string heavy;
  for (int k = 0; k < (paced ? 35'000 : 40'000); ++k) heavy += paced ? "wait 50\nmiss\nagain\n" : "miss\nagain\n";
  std::mutex codesMutex;
  std::string codes;
  std::vector<std::thread> threads;
  for (int a = 0; a < attackers; ++a)
    threads.emplace_back([&] {
      Client c(b.port());
      const Player p = c.join();
      while (!stop) {
        const auto [ticket, seed] = c.ticket(p);
        const auto r = c.post(p, "/v1/tickets/" + ticket + "/replay",
                              "seed " + std::to_string(seed) + "\nplatform android\n" + heavy);
        if (r && r->status == 422) {
          ++refused;
          const std::string code = json::parse(r->body, nullptr, false).value("error", "");
          std::lock_guard lock(codesMutex);
          if (codes.find(code) == std::string::npos) codes += (codes.empty() ? "" : ", ") + code;
        }
        if (r && r->status == 429) {
          ++slowed;
          std::this_thread::sleep_for(std::chrono::milliseconds(200));  // and again, whatever Retry-After says
        }
      }
    });
  Client honest(b.port());
  const Player p = honest.join();
  std::vector<double> latencies;
  const double cpuBefore = cpuSecondsOf(b.process().pid());
  const auto start = Clock::now();
  while (Clock::now() - start < kAttackWindow) {
    const auto [ticket, seed] = honest.ticket(p);
    const std::string replay = support::playedReplay(QWEL_ASSET_DIR, seed, "android", {{8}},
                                                     support::personsTiming(25, seed));
    const auto sent = Clock::now();
    const auto r = honest.post(p, "/v1/tickets/" + ticket + "/replay", replay);
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    if (!r || r->status != 200) throw std::runtime_error("an honest post failed");
  }
  const double cores = (cpuSecondsOf(b.process().pid()) - cpuBefore) /
                       std::chrono::duration<double>(Clock::now() - start).count();
  stop = true;
  for (std::thread& t : threads) t.join();
  b.process().stop(SIGTERM, std::chrono::seconds(10));
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) {
    return latencies[std::min(latencies.size() - 1,
                              static_cast<std::size_t>(q * static_cast<double>(latencies.size())))];
  };
  return {at(0.5), at(0.99), latencies.back(), cores, refused.load(), slowed.load(), codes};
}

void line(const char* what, std::vector<double> v, const char* unit) {
  std::sort(v.begin(), v.end());
  std::printf("board cost %-52s min %9.1f  median %9.1f  max %9.1f %s\n", what, v.front(), v[v.size() / 2], v.back(),
              unit);
}

}  // namespace

int main() {
  try {
    std::string pattern = (std::filesystem::temp_directory_path() / "qwel-board-cost-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    const std::filesystem::path folder = pattern;
    int n = 0;
    auto fresh = [&] { return folder / ("run-" + std::to_string(n++)); };
    std::printf("board cost: %d runs; sessions of %d games posted at each game over (%d a run); SQLite, 8 threads\n",
                kRuns, kGames, kSessions);

    std::vector<double> singleCpu, wholeCpu, carriedCpu, wholeKb, carriedKb, memory;
    std::vector<AttackFigures> alone, dense, paced;
    for (int r = 0; r < kRuns; ++r) {
      singleCpu.push_back(postSessions(fresh(), false, true).cpuMsPerSession);
      const SessionFigures whole = postSessions(fresh(), false), carried = postSessions(fresh(), true);
      wholeCpu.push_back(whole.cpuMsPerSession);
      carriedCpu.push_back(carried.cpuMsPerSession);
      wholeKb.push_back(whole.kbPerSession);
      carriedKb.push_back(carried.kbPerSession);
      memory.push_back(memoryPerKeptSession(fresh()));
      alone.push_back(honestUnderAttack(fresh(), 0, false));
      dense.push_back(honestUnderAttack(fresh(), kAttackers, false));
      paced.push_back(honestUnderAttack(fresh(), kAttackers, true));
    }
    line("server CPU for 20 games as one-game sessions", singleCpu, "ms");
    line("server CPU a session, whole replays, nothing kept", wholeCpu, "ms");
    line("server CPU a session, carried on, verification kept", carriedCpu, "ms");
    line("bytes posted a session, whole replays", wholeKb, "kB");
    line("bytes posted a session, carried on", carriedKb, "kB");
    line("server memory per kept session", memory, "kB");
    auto attack = [&](const char* who, const std::vector<AttackFigures>& runs) {
      auto of = [&](double AttackFigures::*f) {
        std::vector<double> v;
        for (const AttackFigures& a : runs) v.push_back(a.*f);
        return v;
      };
      const std::string w = who;
      line((w + ": honest post latency p50").c_str(), of(&AttackFigures::p50Ms), "ms");
      line((w + ": honest post latency p99").c_str(), of(&AttackFigures::p99Ms), "ms");
      line((w + ": honest post latency max").c_str(), of(&AttackFigures::maxMs), "ms");
      line((w + ": server CPU").c_str(), of(&AttackFigures::serverCores), "cores");
    };
    attack("alone", alone);
    attack("15 attackers, dense", dense);
    attack("15 attackers, paced", paced);
    for (const auto* runs : {&dense, &paced})
      for (const AttackFigures& a : *runs)
        std::printf("board cost %s attackers' posts in %lld s: %d refused (%s), %d told to wait\n",
                    runs == &dense ? "dense" : "paced", static_cast<long long>(kAttackWindow.count()), a.refused,
                    a.codes.c_str(), a.slowed);
    std::filesystem::remove_all(folder);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qwel-board-cost-bench: %s\n", e.what());
    return 1;
  }
}
