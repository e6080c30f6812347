// qwel-board-front-bench: what a handful of hostile sockets does to the
// qwel-board binary's HTTP front, on loopback, on SQLite. Each figure is
// taken in several runs, each on a fresh server, and printed as
// min / median / max:
//   - an honest client's GET latency (fresh connections, p50 / p99) alone,
//     beside 100 slowloris sockets, and beside 100 idle kept-alive sockets;
//   - the latency of GETs kept alive on one connection (the Nagle delay);
//   - how long a 413 takes for a Content-Length of 100 MB;
//   - the server's resident memory after four 300 MB chunked uploads;
//   - what 10,000 headers and 2,000,000 header lines get, and how fast.
// --binary PATH measures another qwel-board (an older front, say) the same way.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

#include "support/board_process.hpp"
#include "support/front_attacks.hpp"

namespace {

using namespace qwel;

constexpr int kHonestRequests = 100;
const std::string kTop = "/v1/board/top";

struct Figures {
  std::map<std::string, std::vector<double>> values;
  std::vector<std::string> order;
  void add(const std::string& name, double v) {
    if (!values.count(name)) order.push_back(name);
    values[name].push_back(v);
  }
};

std::string statusOf(const support::Timed& t) { return t.answer ? std::to_string(t.answer->status) : "closed"; }

void oneRun(const std::string& binary, const std::filesystem::path& folder, Figures& f, bool quiet) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  support::BoardProcess board(binary,
                              {"--data-dir", folder.string(), "--address-rate", "0", "--register-rate", "0",
                               "--player-rate", "0"},
                              folder / "board.log");
  const int port = board.port();
  const auto addresses = support::loopbackAddresses(10);
  auto honest = [&](const std::string& what, bool keepAlive) {
    // At most a minute of waiting: a front that makes each request wait
    // seconds has shown what it does long before a hundred of them.
    std::vector<double> ms;
    const auto start = std::chrono::steady_clock::now();
    if (keepAlive) ms = support::honestLatencies(port, kTop, kHonestRequests, true);
    else
      while (static_cast<int>(ms.size()) < kHonestRequests &&
             std::chrono::steady_clock::now() - start < std::chrono::minutes(1))
        ms.push_back(support::honestLatencies(port, kTop, 1, false, "127.0.0.1", std::chrono::seconds(10)).front());
    f.add(what + " p50 (ms)", support::percentile(ms, 50));
    f.add(what + " p99 (ms)", support::percentile(ms, 99));
  };
  honest("honest GET, alone,", false);
  honest("honest GET kept alive, alone,", true);
  {
    support::Slowloris slow(port, 100, addresses, std::chrono::seconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    honest("honest GET beside 100 slowloris sockets,", false);
  }
  {
    support::IdleSockets idle(port, 100, addresses, kTop);
    honest("honest GET beside 100 idle kept-alive sockets,", false);
  }
  f.add("413 for a Content-Length of 100 MB (ms)",
        support::announceBody(port, "/v1/tickets/00000000000000000000000000000000/replay", 100'000'000).ms);

  const long before = support::residentOf(board.process().pid()).currentKiB;
  std::vector<std::thread> uploads;
  std::vector<support::Timed> streamed(4);
  for (int k = 0; k < 4; ++k)
    uploads.emplace_back([&, k] {
      streamed[static_cast<std::size_t>(k)] = support::streamChunked(
          port, "/v1/tickets/00000000000000000000000000000000/replay", 300u << 20, addresses[static_cast<std::size_t>(k)]);
    });
  for (std::thread& t : uploads) t.join();
  const support::Resident after = support::residentOf(board.process().pid());
  f.add("resident memory before four 300 MB chunked uploads (MiB)", static_cast<double>(before) / 1024);
  f.add("resident memory after them (MiB)", static_cast<double>(after.currentKiB) / 1024);
  f.add("peak resident memory (MiB)", static_cast<double>(after.peakKiB) / 1024);
  f.add("bytes of one 300 MB chunked upload taken (MiB)", static_cast<double>(streamed[0].sent) / (1 << 20));

  std::string many;
  for (int k = 0; k < 10'000; ++k) many += "X-H" + std::to_string(k) + ": v\r\n";
  const support::Timed headers = support::exchange(port, support::rawGet(kTop, many));
  f.add("10,000 headers: answer time (ms)", headers.ms);
  const support::Timed lines = support::streamHeaderLines(port, 2'000'000);
  f.add("2,000,000 header lines: answer time (ms)", lines.ms);
  f.add("2,000,000 header lines: bytes taken (MiB)", static_cast<double>(lines.sent) / (1 << 20));
  if (!quiet)
    std::cout << "  statuses: chunked upload " << statusOf(streamed[0]) << ", 10,000 headers " << statusOf(headers)
              << ", 2,000,000 header lines " << statusOf(lines) << std::endl;
  board.process().stop(SIGTERM, std::chrono::seconds(5));
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = QWEL_BOARD_BINARY;
  int runs = 3;
  for (int k = 1; k + 1 < argc; k += 2) {
    const std::string name = argv[k];
    if (name == "--binary") binary = argv[k + 1];
    else if (name == "--runs") runs = std::max(1, std::atoi(argv[k + 1]));
    else {
      std::cerr << "usage: qwel-board-front-bench [--binary PATH] [--runs N]\n";
      return 2;
    }
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qwel-board-front-bench";
  Figures f;
  std::cout << "qwel-board front under attack (" << binary << "), " << runs << " runs" << std::endl;
  for (int r = 0; r < runs; ++r) {
    std::cout << "run " << r + 1 << std::endl;
    oneRun(binary, folder, f, false);
  }
  std::filesystem::remove_all(folder);
  std::printf("| figure | min | median | max |\n|---|---|---|---|\n");
  for (const std::string& name : f.order) {
    std::vector<double> v = f.values[name];
    std::sort(v.begin(), v.end());
    std::printf("| %s | %.1f | %.1f | %.1f |\n", name.c_str(), v.front(), v[v.size() / 2], v.back());
  }
  return 0;
}
