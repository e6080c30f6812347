// qwel-soak: plays thousands of games with the bots and checks that memory
// and the number of live tweens and timers stay flat.
//
//   qwel-soak [--games N] [--potions N]
//
// It loses N games with the `lose` bot, then completes N potions with the
// `perfect` bot (losing a game now and then with the `human` one), in chunks,
// and after each chunk reads the resident memory and the runtime's counts.
// Exit status 0 when everything stayed bounded, 1 otherwise.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/sim/bot.hpp"
#include "app/sim/options.hpp"
#include "app/host/script.hpp"

#ifndef QWEL_ASSET_DIR
#define QWEL_ASSET_DIR "assets"
#endif

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;  // the sanitizer's quarantine grows on purpose
#else
constexpr bool kMeasuresMemory = true;
#endif

namespace {

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Checkpoint {
  long memoryKiB;
  int tweens;
  std::size_t timers;
};

}  // namespace

constexpr const char* kUsage =
    "usage: qwel-soak [--games N] [--potions N]\n"
    "\n"
    "Loses N games with the lose bot (10000), then completes N potions with the\n"
    "perfect bot (100000), losing a game now and then with the human one, and\n"
    "checks after each twentieth that resident memory and the live tweens and\n"
    "timers stay flat. Exit status 0 when they did, 1 when something grew, 2 for\n"
    "a bad command line.\n"
    "  --games N    lost games to play\n"
    "  --potions N  potions to complete\n"
    "  --help       prints this help\n";

int main(int argc, char** argv) {
  using namespace qwel;
  using namespace qwel::sim;
  std::uint64_t games = 10000, potions = 100000;
  for (int i = 1; i < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--help") {
      std::cout << kUsage;
      return 0;
    }
    const auto n = i + 1 < argc ? parseWhole(argv[i + 1]) : std::nullopt;
    if (!n || (opt != "--games" && opt != "--potions")) {
      std::cerr << (i + 1 < argc ? "qwel-soak: bad argument '" + opt + " " + argv[i + 1] + "'\n"
                                 : "qwel-soak: '" + opt + "' is missing its value or unknown\n")
                << kUsage;
      return 2;
    }
    (opt == "--games" ? games : potions) = *n;
  }
  std::ostringstream discard;
  HeadlessConfig config;
  config.assets = QWEL_ASSET_DIR;
  config.quiet = true;
  HeadlessSession session(config, discard, std::cerr);
  session.start();

  const int chunks = 20;
  std::vector<Checkpoint> marks;
  auto mark = [&] {
    const auto counts = session.runtime().tweens().counts();
    marks.push_back({residentKiB(), counts.active + counts.paused, session.runtime().timers().size()});
    discard.str("");
  };
  for (int c = 0; c < chunks; ++c) {
    runBot(session, {BotKind::Lose, std::max<std::uint64_t>(1, games / chunks), std::nullopt, 1});
    mark();
  }
  std::uint64_t done = 0;
  for (int c = 0; c < chunks; ++c) {
    const std::uint64_t want = std::max<std::uint64_t>(1, potions / chunks);
    const BotTally t = runBot(session, {c % 2 ? BotKind::Human : BotKind::Perfect, ~0ULL, want, static_cast<std::uint64_t>(c)});
    done += t.potions;
    mark();
  }

  const auto [minT, maxT] = std::minmax_element(marks.begin(), marks.end(),
                                                [](auto& a, auto& b) { return a.tweens < b.tweens; });
  const auto maxTimers = std::max_element(marks.begin(), marks.end(), [](auto& a, auto& b) { return a.timers < b.timers; });
  const long growth = marks.back().memoryKiB - marks[1].memoryKiB;
  std::printf("soak: %llu lost games, %llu completed potions, virtual time %.0f s\n",
              static_cast<unsigned long long>(games), static_cast<unsigned long long>(done),
              static_cast<double>(session.runtime().now()) / 1e6);
  std::printf("soak: live tweens %d..%d, timers at most %zu\n", minT->tweens, maxT->tweens, maxTimers->timers);
  std::printf("soak: resident memory %ld KiB after the first chunk, %ld KiB at the end (%+ld KiB)%s\n",
              marks[1].memoryKiB, marks.back().memoryKiB, growth, kMeasuresMemory ? "" : " (not judged under ASan)");
  // Tweens started during a quick tap are frozen at its release and get only
  // a tap's time per game, so a few dozen stay alive at once; the bound is
  // what "not growing" means here.
  bool ok = maxT->tweens <= 128 && maxTimers->timers <= 8;
  if (kMeasuresMemory) ok = ok && growth <= 1024;
  std::printf("soak: %s\n", ok ? "flat" : "GROWING");
  return ok ? 0 : 1;
}
