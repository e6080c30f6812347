#include "board/plausibility.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace qwel::board {

namespace {

using namespace plausibility;

const double kLogChance = std::log(kChance);

double median(std::vector<double> v) {
  const std::size_t n = v.size(), h = n / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h), v.end());
  if (n % 2 == 1) return v[h];
  const double upper = v[h];
  return (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h)) + upper) / 2;
}

// The normal spread's mass below x and above x (both kept accurate far out).
double below(double x, double centre, double sigma) {
  return 0.5 * std::erfc(-(x - centre) / (sigma * std::sqrt(2.0)));
}
double above(double x, double centre, double sigma) { return 0.5 * std::erfc((x - centre) / (sigma * std::sqrt(2.0))); }
double between(double lo, double hi, double centre, double sigma) {
  if (hi <= lo) return 0;
  return std::max(0.0, 1.0 - below(lo, centre, sigma) - above(hi, centre, sigma));
}

// Chernoff's bound on the log chance of at least m successes in n tries of
// chance p (m above the mean): -n KL(m/n || p).
double logChanceOfAtLeast(int m, int n, double p) {
  const double q = static_cast<double>(m) / n;
  if (q <= p) return 0;
  const double kl = q * std::log(q / p) + (q < 1 ? (1 - q) * std::log((1 - q) / (1 - p)) : 0);
  return -n * kl;
}

// The same bound for at most t of a sum of independent chances whose mean is
// expected (t below it).
double logChanceOfAtMost(int t, double expected) {
  if (t >= expected) return 0;
  if (t == 0) return -expected;
  return -expected + t + t * std::log(expected / t);
}

std::string chanceText(double logChance) {
  const double tens = logChance / std::log(10.0);
  char text[48];
  if (tens > -300)
    std::snprintf(text, sizeof text, "%.0e", std::pow(10.0, tens));
  else
    std::snprintf(text, sizeof text, "1e%.0f", std::floor(tens));
  return text;
}

std::string ms(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", v);
  return text;
}

}  // namespace

Verdict judgeRun(const std::vector<Release>& releases) {
  std::vector<const Release*> met;
  for (const Release& r : releases)
    if (r.met && std::isfinite(r.offsetMs) && std::isfinite(r.earliestMs) && std::isfinite(r.latestMs))
      met.push_back(&r);
  Verdict v;
  const int n = static_cast<int>(met.size());
  if (n < kMinReleases) return v;

  // The player's aim: on each curve with enough releases its own, else the
  // aim of all the game's releases.
  std::vector<double> offsets;
  std::map<int, std::vector<double>> byCurve;
  for (const Release* r : met) {
    offsets.push_back(r->offsetMs);
    byCurve[r->curve].push_back(r->offsetMs);
  }
  const double overall = median(offsets);
  std::map<int, double> aim;
  for (const auto& [curve, own] : byCurve)
    aim[curve] = static_cast<int>(own.size()) >= kCurveAimMin ? median(own) : overall;
  std::vector<double> distances;
  double squares = 0;
  for (const Release* r : met) {
    const double d = r->offsetMs - aim[r->curve];
    distances.push_back(std::abs(d));
    squares += d * d;
  }
  // A robust spread (from the median distance, as a normal's standard
  // deviation) and the plain one.
  const double robust = std::max(kSmallestScaleMs, 1.4826 * median(distances));
  const double plain = std::max(kSmallestScaleMs, std::sqrt(squares / (n - 1)));

  // Tighter than any person's: more than half the releases within the floor.
  const int close = static_cast<int>(
      std::count_if(distances.begin(), distances.end(), [](double d) { return d <= kSpreadFloorMs; }));
  if (const double c = logChanceOfAtLeast(close, n, 0.5); c < kLogChance)
    v.reasons.push_back("releases tighter than any person's: " + std::to_string(close) + " of " + std::to_string(n) +
                        " within " + ms(kSpreadFloorMs) + " of the player's own aim, where a person has half at most" +
                        " (chance " + chanceText(c) + ")");

  // Longer than its spread explains: with the smaller of the two spreads
  // (the kinder one), the chance that every band was met.
  const double sigma = std::min(robust, plain);
  double logMetAll = 0;
  for (const Release* r : met) {
    const double c = aim[r->curve];
    const double miss = below(r->earliestMs, c, sigma) + above(r->latestMs, c, sigma);
    logMetAll += std::log1p(-std::min(miss, 1.0 - 1e-300));
  }
  if (logMetAll < kLogChance)
    v.reasons.push_back("a run longer than its spread explains: " + std::to_string(n) +
                        " bands met in a row by releases that scatter by " + ms(sigma) + " (chance " +
                        chanceText(logMetAll) + ")");

  // A spread without strays: a person's errors now and then land far from
  // the aim (inside the band, or the game would be over); counted against
  // what the robust spread gives within each release's band.
  const double cut = kTailCut * robust;
  double expected = 0;
  for (const Release* r : met) {
    const double c = aim[r->curve];
    const double inBand = between(r->earliestMs, r->latestMs, c, robust);
    if (inBand <= 0) continue;
    const double strays = between(r->earliestMs, std::min(r->latestMs, c - cut), c, robust) +
                          between(std::max(r->earliestMs, c + cut), r->latestMs, c, robust);
    expected += strays / inBand;
  }
  expected *= kTailShare;
  const int strays = static_cast<int>(
      std::count_if(distances.begin(), distances.end(), [&](double d) { return d > cut; }));
  if (const double c = logChanceOfAtMost(strays, expected); c < kLogChance)
    v.reasons.push_back("a spread without a person's strays: " + std::to_string(strays) + " of " + std::to_string(n) +
                        " releases beyond " + ms(cut) + " of the aim, where a person gives " +
                        std::to_string(static_cast<long>(expected)) + " or more (chance " + chanceText(c) + ")");

  v.human = v.reasons.empty();
  return v;
}

}  // namespace qwel::board
