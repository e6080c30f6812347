#include "support/played_replay.hpp"

#include <sstream>
#include <stdexcept>

#include "app/host/replay.hpp"
#include "session/headless_session.hpp"

namespace qwel::support {

std::string playedReplay(const std::string& assets, std::uint32_t seed, const std::string& platform,
                         const std::vector<PlayedGame>& games, double timingMs) {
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
      if (!session.completePotion([&] { return timingMs; }))
        throw std::runtime_error("the played game ended before its potions");
    if (g.lost) session.missPotion();
  }
  return replay.text(session.runtime().now());
}

}  // namespace qwel::support
