// qwel-sim's command line.
#pragma once

#include "app/args.hpp"
#include "app/host/platform_kind.hpp"
#include "app/sim/bot_kind.hpp"
#include "app/host/script.hpp"
#include "session/headless_session.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qwel::sim {

struct Options {
  std::optional<PlatformKind> platform;
  std::optional<std::pair<int, int>> screen;
  std::optional<std::string> storeFile;
  std::optional<std::uint64_t> seed;
  std::optional<std::vector<double>> random;
  bool gcSupported = true;
  bool shareAvailable = true;
  std::optional<double> record;
  std::optional<BotKind> bot;
  std::uint64_t games = 1;
  std::optional<std::uint64_t> potions;
  bool quiet = false;
  bool help = false;
  std::string script = "-";
  std::string assets;  // the folder with scene.json and sounds/
};

using qwel::UsageError;

Options parseOptions(const std::vector<std::string>& args, const std::string& defaultAssets);
const char* usageText();

// The session the options and the script's settings ask for; an option
// given on the command line wins over the setting of the same name.
HeadlessConfig resolveConfig(const Options& o, const ScriptSettings& s);

}  // namespace qwel::sim
