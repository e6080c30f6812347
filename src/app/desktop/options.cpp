#include "app/desktop/options.hpp"

#include "app/host/script.hpp"
#include "platform/board/board_url.hpp"

namespace qwel::desktop {

const char* usageText() {
  return R"(usage: qwel [OPTIONS]

Plays QWEL in a window. Hold the left mouse button, a finger or Space to pour;
let go inside the band. Left/Right arrows tilt the lamp when the machine has
no accelerometer. F11 or Alt+Enter: fullscreen. The game's debug console goes
to standard output as "<ms> console: <text>" lines.

options:
  --data-dir DIR        keep the record store (qwel.kvd) in DIR
                        (default: the user's data folder, ~/.local/share/qwel/qwel)
  --size WxH            the window's size in pixels (default 540x810, fitted to the display)
  --fullscreen          start fullscreen
  --platform ios|android
                        what the ad client answers to the platform query (android)
  --seed N              seed of the random source (default: a new one each run)
  --script FILE         play FILE (qwel-sim's script format) in the window, each
                        input at its time; pointer input waits until the script's
                        last input. "dump" prints a state line. A scripted run
                        keeps its store in memory unless --data-dir is given.
  --screenshot FILE@MS  write a PNG of the frame shown at MS ms of game time
                        (repeatable)
  --quit-after MS       quit at MS ms of game time (times, here, in --screenshot and
                        in scripts, are 0 to 86400000 ms: at most 24 hours)
  --mute                play no sound (the game runs as it would, unheard)
  --local-services      with --script: the local stand-ins for the game service,
                        the ads and sharing, as a live run has them (without it a
                        scripted run's services answer only as its script says,
                        as qwel-sim's do)
  --board URL           play against the online board at URL (wins over the
                        build's configured board): the leaderboard button shows
                        it, and each session's replay is posted to it, queued in
                        the data folder while the board cannot be reached. With
                        --seed, or a script, the session is not ranked; a script
                        is ranked only with --local-services and no seed of its own
  --trace               print every request the game makes of a platform
                        service as the "call:" lines qwel-sim prints
  --save-replay FILE    on exit, write this session's inputs with their times
                        as a script that qwel-sim replays to the same outcome
  --assets DIR          the baked assets (scene.json, the atlas textures,
                        font.json, sounds/); without it, "assets" next to
                        the binary, then the build's
  --atlas-scale S       load the atlas texture of scale S (1 or 2 pixels per
                        design unit) instead of the smallest that covers the
                        window at one texel per pixel
  --help                this text

exit status: 0 success; 1 no display, or the assets cannot be loaded; 2 a bad
command line or script line; 3 the script's random values ran out; 4 a waiting
script command gave up.
)";
}

Options parseOptions(const std::vector<std::string>& args, const std::string& defaultAssets) {
  Options o;
  o.assets = defaultAssets;
  ArgReader in(args);
  while (in.next()) {
    const std::string& arg = in.name();
    auto value = [&] { return in.value(); };
    auto flag = [&] { in.flag(); };
    auto milliseconds = [&](const std::string& v, const std::string& what) {
      const auto ms = parseTimeMillis(v);
      if (!ms)
        throw UsageError(what + " must be a number of milliseconds from 0 to " +
                         std::to_string(static_cast<long long>(kMaxTimeMillis)) + ", not '" + v + "'");
      return *ms;
    };

    if (arg == "--help" || arg == "-h") {
      flag();
      o.help = true;
    } else if (arg == "--data-dir") {
      o.dataDir = value();
      if (o.dataDir->empty()) throw UsageError("--data-dir needs a folder");
    } else if (arg == "--size") {
      const std::string v = value();
      o.size = parseSize(v);
      if (!o.size) throw UsageError("--size takes WxH in pixels (for example 540x810), not '" + v + "'");
    } else if (arg == "--fullscreen") {
      flag();
      o.fullscreen = true;
    } else if (arg == "--platform") {
      const std::string v = value();
      o.platform = platformNamed(v);
      if (!o.platform) throw UsageError("--platform takes ios or android, not '" + v + "'");
    } else if (arg == "--seed") {
      const std::string v = value();
      const auto seed = parseWhole(v);
      if (!seed) throw UsageError("--seed takes a whole number, not '" + v + "'");
      o.seed = *seed;
    } else if (arg == "--script") {
      o.script = value();
    } else if (arg == "--screenshot") {
      const std::string v = value();
      const auto at = v.rfind('@');
      if (at == std::string::npos || at == 0)
        throw UsageError("--screenshot takes FILE@MS (for example shot.png@1500), not '" + v + "'");
      o.screenshots.push_back({v.substr(0, at), milliseconds(v.substr(at + 1), "the time of --screenshot " + v)});
    } else if (arg == "--quit-after") {
      o.quitAfterMs = milliseconds(value(), "--quit-after");
    } else if (arg == "--mute") {
      flag();
      o.mute = true;
    } else if (arg == "--local-services") {
      flag();
      o.localServices = true;
    } else if (arg == "--board") {
      const std::string v = value();
      if (const auto problem = board::boardUrlProblem(v)) throw UsageError("--board: " + *problem + ", not '" + v + "'");
      o.board = v;
    } else if (arg == "--trace") {
      flag();
      o.trace = true;
    } else if (arg == "--save-replay") {
      o.saveReplay = value();
    } else if (arg == "--assets") {
      o.assets = value();
    } else if (arg == "--atlas-scale") {
      const std::string v = value();
      const auto scale = parseWhole(v);
      if (!scale || *scale < 1 || *scale > 16) throw UsageError("--atlas-scale takes a whole number of pixels per design unit (1 or 2), not '" + v + "'");
      o.atlasScale = static_cast<double>(*scale);
    } else {
      throw UsageError("unknown argument '" + arg + "'");
    }
  }
  return o;
}

}  // namespace qwel::desktop
