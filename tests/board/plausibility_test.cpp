// The plausibility model on its own: runs of releases drawn as people and as
// bots release, against bands as wide as the game's (the windows below are
// quantiles of the game's own, in ms around each band's middle).
#include "board/plausibility.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace qwel::board {
namespace {

struct Window {
  double earliest, latest;
};
const std::vector<Window> kWindows{{-32, 33},   {-36, 36},   {-39, 39},   {-41, 41},  {-43, 42},  {-44, 46},
                                   {-47, 46},   {-47, 49},   {-52, 49},   {-50, 51},  {-54, 51},  {-53, 55},
                                   {-55, 54},   {-57, 55},   {-59, 56},   {-61, 58},  {-59, 61},  {-60, 65},
                                   {-62, 66},   {-66, 63},   {-65, 72},   {-67, 77},  {-68, 76},  {-70, 74},
                                   {-75, 71},   {-73, 77},   {-74, 78},   {-81, 76},  {-88, 78},  {-86, 81},
                                   {-213, 83},  {-86, 104},  {-89, 108},  {-93, 100}, {-107, 97}, {-115, 101},
                                   {-108, 120}, {-116, 147}, {-132, 191}, {-179, 254}};

class Draws {
 public:
  explicit Draws(std::uint64_t seed) : engine_(seed) {}
  double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
  double normal(double mean, double sigma) {
    return mean + sigma * std::sqrt(-2 * std::log(1 - unit())) * std::cos(2 * std::numbers::pi * unit());
  }
  std::size_t index(std::size_t n) { return static_cast<std::size_t>(unit() * static_cast<double>(n)); }

 private:
  double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  std::mt19937_64 engine_;
};

// A person's game: releases until the first that misses its band (at most
// `longest`), each error drawn by `error` for the curve it lies on, stamped
// to the millisecond.
std::vector<Release> personsGame(Draws& d, const std::function<double(int curve)>& error, int longest = 20000) {
  std::vector<Release> run;
  for (int k = 0; k < longest; ++k) {
    const Window w = kWindows[d.index(kWindows.size())];
    const int curve = 1 + static_cast<int>(d.index(4));
    const double offset = std::round(error(curve) + d.uniform(-0.5, 0.5));
    const bool met = offset >= w.earliest && offset <= w.latest;
    run.push_back({offset, w.earliest, w.latest, curve, met});
    if (!met) break;
  }
  return run;
}

// A bot's game of `releases` met bands; a drawn error that would miss is
// drawn again, as a cheat that never loses would.
std::vector<Release> botsGame(Draws& d, int releases, const std::function<double()>& error) {
  std::vector<Release> run;
  for (int k = 0; k < releases; ++k) {
    const Window w = kWindows[d.index(kWindows.size())];
    double offset = 0;
    do offset = std::round(error());
    while (offset < w.earliest || offset > w.latest);
    run.push_back({offset, w.earliest, w.latest, 1 + static_cast<int>(d.index(4)), true});
  }
  return run;
}

bool says(const Verdict& v, const std::string& words) {
  for (const std::string& r : v.reasons)
    if (r.find(words) != std::string::npos) return true;
  return false;
}

TEST(Plausibility, PeopleOfEverySpreadAndHabitPass) {
  struct Person {
    const char* what;
    std::function<double(Draws&, int curve)> error;
  };
  const std::vector<Person> people{
      {"wide (the human bot's 60 ms)", [](Draws& d, int) { return d.normal(0, 60); }},
      {"a good player (30 ms, late)", [](Draws& d, int) { return d.normal(12, 30); }},
      {"a very good one (15 ms)", [](Draws& d, int) { return d.normal(0, 15); }},
      {"early on one curve, late on another",
       [](Draws& d, int curve) {
         return d.normal(curve == 1 ? -18 : curve == 3 ? 18 : 0, 14);
       }},
      {"sharp with long tails (Laplace, 20 ms)",
       [](Draws& d, int) {
         return (d.uniform(0, 1) < 0.5 ? -1 : 1) * -std::log(1 - d.uniform(0, 1)) * 20 / std::sqrt(2.0);
       }},
      {"flat-topped (24 ms either side, blurred)", [](Draws& d, int) { return d.uniform(-24, 24) + d.normal(0, 8); }},
      {"an occasional lapse (20 ms, 2% at 60)",
       [](Draws& d, int) { return d.normal(0, d.uniform(0, 1) < 0.02 ? 60 : 20); }},
  };
  for (const Person& p : people) {
    Draws d(7);
    std::size_t longest = 0;
    for (int game = 0; game < 300; ++game) {
      const std::vector<Release> run = personsGame(d, [&](int curve) { return p.error(d, curve); });
      longest = std::max(longest, run.size());
      const Verdict v = judgeRun(run);
      ASSERT_TRUE(v.human) << p.what << ", game " << game << " of " << run.size() << " releases: " << v.reasons.at(0);
    }
    EXPECT_GT(longest, static_cast<std::size_t>(plausibility::kMinReleases))
        << p.what << ": no game long enough to judge";
  }
}

TEST(Plausibility, BotsAreToldApartByWhatGivesThemAway) {
  struct Bot {
    const char* what;
    int releases;
    std::function<double(Draws&)> error;
    const char* reason;  // nothing: passes
  };
  const std::vector<Bot> bots{
      {"the perfect bot (under 1 ms late)", 30, [](Draws& d) { return d.uniform(0, 1); }, "tighter than any person's"},
      {"7 ms late every time", 30, [](Draws&) { return 7.0; }, "tighter than any person's"},
      {"2 ms of error", 100, [](Draws& d) { return d.uniform(-2, 2); }, "tighter than any person's"},
      {"2 ms spread", 2500, [](Draws& d) { return d.normal(0, 2); }, "tighter than any person's"},
      {"10 ms of error", 2500, [](Draws& d) { return d.uniform(-10, 10); }, "without a person's strays"},
      {"20 ms of error", 2500, [](Draws& d) { return d.uniform(-20, 20); }, "without a person's strays"},
      {"a 20 ms spread that never misses", 5000, [](Draws& d) { return d.normal(0, 20); }, "longer than its spread"},
      // What a person could do, for as long as a person could: not told apart.
      {"a 20 ms spread over a short run", 100, [](Draws& d) { return d.normal(0, 20); }, nullptr},
      {"a perfect run too short to judge", 7, [](Draws&) { return 0.0; }, nullptr},
  };
  for (const Bot& b : bots) {
    Draws d(11);
    const Verdict v = judgeRun(botsGame(d, b.releases, [&] { return b.error(d); }));
    if (b.reason == nullptr) {
      EXPECT_TRUE(v.human) << b.what << ": " << (v.reasons.empty() ? "" : v.reasons[0]);
    } else {
      EXPECT_FALSE(v.human) << b.what;
      EXPECT_TRUE(says(v, b.reason)) << b.what << ": " << (v.reasons.empty() ? "no reason" : v.reasons[0]);
    }
  }
}

TEST(Plausibility, OnlyMetBandsWithTimesCount) {
  // A perfect run cut by misses and by releases without a measurable time
  // counts its met releases only: too few here to say anything.
  std::vector<Release> run(7, Release{0.2, -40, 40, 1, true});
  run.push_back({90, -40, 40, 1, false});
  run.push_back({NAN, -40, 40, 1, true});
  run.push_back({0.1, -INFINITY, 40, 1, true});
  EXPECT_TRUE(judgeRun(run).human);
  run.push_back({0.3, -40, 40, 1, true});
  run.resize(run.size() + 30, Release{0.2, -40, 40, 2, true});
  EXPECT_FALSE(judgeRun(run).human);
}

}  // namespace
}  // namespace qwel::board
