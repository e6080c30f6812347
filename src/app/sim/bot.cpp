#include "app/sim/bot.hpp"

#include <cmath>
#include <numbers>
#include <random>

namespace qwel::sim {

namespace {

// Box-Muller on the standard-specified engine: the same errors everywhere.
class TimingError {
 public:
  explicit TimingError(std::uint64_t seed) : engine_(seed ^ 0x9E3779B97F4A7C15ULL) {}
  double nextMs() {
    const double u1 = (static_cast<double>(engine_() >> 11) + 1.0) * 0x1.0p-53;
    const double u2 = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    return kHumanSigmaMs * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace

BotTally runBot(HeadlessSession& session, const BotPlan& plan) {
  BotTally tally;
  TimingError error(plan.seed);
  if (session.gameOver()) session.clickNewGame();
  std::optional<std::uint64_t> potions = plan.potions;
  if (!potions && plan.kind == BotKind::Perfect) potions = kPerfectDefaultPotions;
  for (;;) {
    if (potions && tally.potions >= *potions) break;
    if (plan.kind == BotKind::Lose) {
      session.missPotion(kLoseTapMs);
    } else if (plan.kind == BotKind::Perfect) {
      if (session.completePotion()) ++tally.potions;
    } else {
      if (session.completePotion([&] { return error.nextMs(); })) ++tally.potions;
    }
    if (session.gameOver()) {
      if (++tally.lostGames >= plan.games) break;
      session.clickNewGame();
    }
  }
  session.dump();
  return tally;
}

}  // namespace qwel::sim
