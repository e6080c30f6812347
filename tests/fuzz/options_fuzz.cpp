// The command lines of qwel-sim and qwel: the input is the argument list,
// split at NUL bytes. A malformed line is a UsageError with a message; any
// other exception or a crash is a finding.
#include <string>
#include <vector>

#include "app/desktop/options.hpp"
#include "app/sim/options.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (const char c : qwel::fuzz::textOf(data, size)) {
    if (c == '\0')
      args.emplace_back();
    else
      args.back() += c;
  }
  try {
    const qwel::sim::Options o = qwel::sim::parseOptions(args, "assets");
    if (o.screen) qwel::fuzz::check(o.screen->first > 0 && o.screen->second > 0, "sim: a screen with no area");
  } catch (const qwel::UsageError& e) {
    qwel::fuzz::check(*e.what() != '\0', "sim: a usage error without a message");
  }
  try {
    const qwel::desktop::Options o = qwel::desktop::parseOptions(args, "assets");
    if (o.size) qwel::fuzz::check(o.size->first > 0 && o.size->second > 0, "desktop: a window with no area");
    for (const auto& s : o.screenshots) qwel::fuzz::check(!s.file.empty(), "desktop: a screenshot without a file");
  } catch (const qwel::UsageError& e) {
    qwel::fuzz::check(*e.what() != '\0', "desktop: a usage error without a message");
  }
  return 0;
}
