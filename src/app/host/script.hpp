// The script format shared by qwel-sim, the desktop and the web build: one
// command a line, settings first, '#' starts a comment.
#pragma once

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
};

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

// Shared by the command line and the script.
std::optional<double> parseDecimal(const std::string& s);
std::optional<unsigned long long> parseWhole(const std::string& s);
std::optional<std::pair<int, int>> parseSize(const std::string& s);

// The script's own text for a command (used when writing replays).
std::string commandText(const Command& c);

}  // namespace qwel
