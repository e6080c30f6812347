// The script format shared by qwel-sim, the desktop and the web build: one
// command a line, settings first, '#' starts a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qwel {

struct Command {
  enum class Kind {
    Wait, Press, Release, Click, Tilt, Deactivate, Activate,
    GcAuth, GcScore, GcNoScore, PgSignIn, PgScores, PictureLoaded, PictureFailed, ShareDone,
    Win, Miss, Again, Dump,
  };
  Kind kind;
  int line = 0;
  std::string name;               // press/release/click NAME; pg scores BOARD
  double number = 0;              // wait MS, tilt X, gc score V, win N
  std::vector<std::string> texts; // pg scores T1,T2,...
  std::int64_t picos = 0;         // wait MS exactly, in picoseconds (kPicosPerMilli)
};

// Times in scripts and on the command line (wait MS, --quit-after MS,
// --screenshot FILE@MS) are decimal milliseconds from 0 to kMaxTimeMillis,
// 24 hours of game time; a script's waits together stay within it too.
constexpr double kMaxTimeMillis = 86'400'000;
constexpr std::int64_t kPicosPerMilli = 1'000'000'000;
constexpr std::int64_t kPicosPerMicro = 1'000'000;
// A time in milliseconds as exact picoseconds (digits beyond a picosecond
// rounded half up); nothing when it is not a plain decimal number (digits,
// an optional fraction and exponent, no sign) or lies past kMaxTimeMillis.
std::optional<std::int64_t> parseTimePicos(const std::string& s);
// The same, for an option's value, in milliseconds.
std::optional<double> parseTimeMillis(const std::string& s);
// The largest |tilt X| a script may give, in g.
constexpr double kMaxTiltG = 1000;
// The most potions one `win N` may ask for.
constexpr std::uint64_t kMaxWinPotions = 100'000;

// Settings a script may begin with; each acts as the command-line option of
// the same name (which wins when both are given).
struct ScriptSettings {
  std::optional<unsigned long long> seed;
  std::optional<std::string> platform;
  std::optional<std::pair<int, int>> screen;
  std::optional<double> record;
};

struct Script {
  ScriptSettings settings;
  std::vector<Command> commands;
};

// A bad line: the message names the line number.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Script parseScript(const std::string& text, const std::string& nameForErrors);

// The text of a script file ("-": standard input). Throws ScriptError when it
// cannot be read, a folder among others.
std::string readScriptText(const std::string& path);

// Shared by the command line and the script.
std::optional<double> parseDecimal(const std::string& s);
std::optional<unsigned long long> parseWhole(const std::string& s);
std::optional<std::pair<int, int>> parseSize(const std::string& s);

// The script's own text for a command (used when writing replays).
std::string commandText(const Command& c);

}  // namespace qwel
