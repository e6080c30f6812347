// qwel's command line.
#pragma once

#include "app/args.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/host/platform_kind.hpp"

namespace qwel::desktop {

struct Screenshot {
  std::string file;
  double ms = 0;  // game time of the frame to capture
};

struct Options {
  std::optional<std::string> dataDir;
  std::optional<std::pair<int, int>> size;
  bool fullscreen = false;
  std::optional<PlatformKind> platform;
  std::optional<std::uint64_t> seed;
  std::optional<std::string> script;
  std::vector<Screenshot> screenshots;
  std::optional<double> quitAfterMs;
  bool mute = false;
  // The local stand-ins for the platform services in a scripted run (a live
  // run always has them).
  bool localServices = false;
  // The online board's address (wins over the build's configured one).
  std::optional<std::string> board;
  // Print the "call:" lines of every service request, as qwel-sim does.
  bool trace = false;
  std::optional<std::string> saveReplay;
  std::string assets;
  // The atlas texture's size class; none: the smallest covering the window.
  std::optional<double> atlasScale;
  bool help = false;
};

using qwel::UsageError;

// Throws UsageError with a message naming the offending argument.
Options parseOptions(const std::vector<std::string>& args, const std::string& defaultAssets);
const char* usageText();

}  // namespace qwel::desktop
