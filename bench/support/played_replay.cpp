#include "support/played_replay.hpp"

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>

#include "app/host/replay.hpp"
#include "game/fill_curves.hpp"
#include "session/headless_session.hpp"

namespace qwel::support {

std::string playedReplay(const std::string& assets, std::uint32_t seed, const std::string& platform,
                         const std::vector<PlayedGame>& games, double timingMs) {
  return playedReplay(assets, seed, platform, games, [timingMs](double, double) { return timingMs; });
}

std::string playedReplay(const std::string& assets, std::uint32_t seed, const std::string& platform,
                         const std::vector<PlayedGame>& games, const ReleaseTiming& timing) {
  std::ostringstream out, err;
  HeadlessConfig config;
  config.assets = assets;
  config.seed = seed;
  config.platform = platformNamed(platform).value_or(PlatformKind::Android);
  config.quiet = true;
  HeadlessSession session(config, out, err);
  Replay replay({seed, config.platform, config.screen, std::nullopt});
  session.host().onRecord = [&](const InputEvent& e) { replay.add(e); };
  session.start();
  bool first = true;
  for (const PlayedGame& g : games) {
    if (!first) session.clickNewGame();
    first = false;
    for (int k = 0; k < g.potions; ++k)
      if (!session.completePotion([&] {
            GameScene& game = session.game();
            const Element& band = game.pozione.child("livello" + std::to_string(game.rilascio + 1));
            const int kind = game.pozione.pose();
            const double middle = pressingTimeAt(kind, band.y() + band.height() / 2);
            return timing((pressingTimeAt(kind, band.y()) - middle) * 1000,
                          (pressingTimeAt(kind, band.y() + band.height()) - middle) * 1000);
          }))
        throw std::runtime_error("the played game ended before its potions");
    if (g.lost) session.missPotion();
  }
  return replay.text(session.runtime().now());
}

namespace {
double unit(std::mt19937_64& e) { return static_cast<double>(e() >> 11) * 0x1.0p-53; }
}  // namespace

ReleaseTiming personsTiming(double sigma, std::uint64_t seed) {
  auto engine = std::make_shared<std::mt19937_64>(seed);
  return [engine, sigma](double earliest, double latest) {
    for (;;) {
      const double e =
          sigma * std::sqrt(-2 * std::log(1 - unit(*engine))) * std::cos(2 * std::numbers::pi * unit(*engine));
      // A whole ms clear of the edges: the release is rounded to one.
      if (e > earliest + 1 && e < latest - 1) return e;
    }
  };
}

ReleaseTiming evenTiming(double ms, std::uint64_t seed) {
  auto engine = std::make_shared<std::mt19937_64>(seed);
  return [engine, ms](double, double) { return (unit(*engine) * 2 - 1) * ms; };
}

}  // namespace qwel::support
