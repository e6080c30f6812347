#include "app/sim/options.hpp"

#include "app/host/script.hpp"

namespace qwel::sim {

const char* usageText() {
  return R"(usage: qwel-sim [OPTIONS] [SCRIPT]

Runs QWEL headless on a virtual clock. SCRIPT is a file, or - for standard
input (the default). Output: one line per event, "<ms> console: <text>",
"<ms> call: <client.op> <args>" and "<ms> state: <json>".

options:
  --platform ios|android     what the ad client answers to the platform query (android)
  --screen WxH               the screen's size in pixels (640x960)
  --store FILE               keep the record store in FILE (default: in memory, empty)
  --seed N                   seed of the random source (1)
  --random V1,V2,...         use these values, in order, for every random draw
  --gc-supported yes|no      whether Game Center is supported (yes)
  --share-available yes|no   whether a generic share is available (yes)
  --record N                 the store holds record = N before start-up
  --bot lose|perfect|human   after the script, play by itself
  --games N                  with --bot: stop after N lost games (1)
  --potions N                with --bot: stop after N completed potions
                             (no limit; 1000 for perfect)
  --quiet                    print only state lines and errors
  --assets DIR               the baked assets (scene.json, sounds/); without it,
                             "assets" next to the binary, then the build's
  --help                     this text

script times (wait MS) are milliseconds from 0 to 86400000 (24 hours), and a
script's waits together stay within that.

exit status: 0 success, 1 the assets cannot be loaded or the output cannot be
written, 2 bad command line or script line, 3 scripted random values ran out,
4 a waiting command gave up.
)";
}

namespace {
bool yesNo(const std::string& opt, const std::string& v) {
  if (v == "yes") return true;
  if (v == "no") return false;
  throw UsageError(opt + " takes yes or no, not '" + v + "'");
}
}  // namespace

Options parseOptions(const std::vector<std::string>& args, const std::string& defaultAssets) {
  Options o;
  o.assets = defaultAssets;
  bool scriptGiven = false;
  ArgReader in(args);
  while (in.next()) {
    const std::string& arg = in.name();
    auto value = [&] { return in.value(); };
    auto flag = [&] { in.flag(); };
    auto whole = [&](const std::string& v) {
      const auto n = parseWhole(v);
      if (!n) throw UsageError(arg + " takes a whole number, not '" + v + "'");
      return *n;
    };
    if (arg == "--help" || arg == "-h") {
      flag();
      o.help = true;
    } else if (arg == "--quiet") {
      flag();
      o.quiet = true;
    } else if (arg == "--platform") {
      const std::string v = value();
      o.platform = platformNamed(v);
      if (!o.platform) throw UsageError("--platform takes ios or android, not '" + v + "'");
    } else if (arg == "--screen") {
      const std::string v = value();
      o.screen = parseSize(v);
      if (!o.screen) throw UsageError("--screen takes WxH in pixels (for example 640x960), not '" + v + "'");
    } else if (arg == "--store") {
      o.storeFile = value();
    } else if (arg == "--seed") {
      o.seed = whole(value());
    } else if (arg == "--random") {
      std::vector<double> values;
      const std::string v = value();
      std::size_t start = 0;
      for (;;) {
        const std::size_t comma = v.find(',', start);
        const std::string item = v.substr(start, comma - start);
        const auto d = parseDecimal(item);
        if (!d || *d < 0 || *d >= 1) throw UsageError("--random takes numbers in [0, 1), not '" + item + "'");
        values.push_back(*d);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      o.random = std::move(values);
    } else if (arg == "--gc-supported") {
      o.gcSupported = yesNo(arg, value());
    } else if (arg == "--share-available") {
      o.shareAvailable = yesNo(arg, value());
    } else if (arg == "--record") {
      const std::string v = value();
      o.record = parseDecimal(v);
      if (!o.record) throw UsageError("--record takes a number, not '" + v + "'");
    } else if (arg == "--bot") {
      const std::string v = value();
      o.bot = botNamed(v);
      if (!o.bot) throw UsageError("--bot takes lose, perfect or human, not '" + v + "'");
    } else if (arg == "--games") {
      o.games = whole(value());
      if (o.games == 0) throw UsageError("--games takes a whole number above 0");
    } else if (arg == "--potions") {
      o.potions = whole(value());
    } else if (arg == "--assets") {
      o.assets = value();
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option '" + arg + "'");
    } else {
      if (scriptGiven) throw UsageError("only one script may be given ('" + o.script + "' and '" + arg + "')");
      o.script = arg;
      scriptGiven = true;
    }
  }
  if ((o.games != 1 || o.potions) && !o.bot) throw UsageError("--games and --potions go with --bot");
  return o;
}

HeadlessConfig resolveConfig(const Options& o, const ScriptSettings& s) {
  HeadlessConfig c;
  c.assets = o.assets;
  c.platform = o.platform.value_or(s.platform.value_or(PlatformKind::Android));
  c.screen = o.screen.value_or(s.screen.value_or(std::pair{640, 960}));
  c.storeFile = o.storeFile;
  c.seed = o.seed.value_or(s.seed.value_or(1));
  c.random = o.random;
  c.record = o.record ? o.record : s.record;
  c.gcSupported = o.gcSupported;
  c.shareAvailable = o.shareAvailable;
  c.quiet = o.quiet;
  return c;
}


}  // namespace qwel::sim
