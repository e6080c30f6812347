// qwel-sim's bots: after the script, play by itself until enough games are
// lost or enough potions completed. They are also the soak tool.
//
//   lose     misses every potion with a quick tap of kLoseTapMs (a real
//            finger's tap: a zero-length press would freeze, at every
//            release, the tweens its own press had just started)
//   perfect  releases every band at its middle (kPerfectDefaultPotions
//            at most, unless a limit is given)
//   human    aims at the middle with a normally distributed timing error of
//            kHumanSigmaMs (seeded from the run's seed, apart from the game's
//            own random source)
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/sim/bot_kind.hpp"
#include "session/headless_session.hpp"

namespace qwel::sim {

constexpr double kHumanSigmaMs = 60;
constexpr double kLoseTapMs = 20;  // short enough to miss every first band
// perfect never loses: without --potions it stops after this many.
constexpr std::uint64_t kPerfectDefaultPotions = 1000;

struct BotPlan {
  BotKind kind = BotKind::Lose;
  std::uint64_t games = 1;
  std::optional<std::uint64_t> potions;
  std::uint64_t seed = 1;
};

struct BotTally {
  std::uint64_t lostGames = 0;
  std::uint64_t potions = 0;
};

// Plays and ends with a state dump. A game over left by the script is
// cleared with a click and not counted.
BotTally runBot(HeadlessSession& session, const BotPlan& plan);

}  // namespace qwel::sim
