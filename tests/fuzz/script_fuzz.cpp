// The script reader, and a headless session playing what it read.
//
// A line the reader refuses must be named by its line number; a script it
// accepts must read back the same from the text a replay writes for it; and
// a session playing it may stop with a clear failure, never crash. Scripts
// that would run long (many commands, long waits, many potions) are only
// read, to keep each run short.
#include <ostream>
#include <streambuf>

#include "app/host/script.hpp"
#include "app/sim/options.hpp"
#include "fuzz_support.hpp"

namespace {

using qwel::Command;

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

bool sameCommand(const Command& a, const Command& b) {
  const bool sameNumber = a.number == b.number || (a.number != a.number && b.number != b.number);
  return a.kind == b.kind && a.name == b.name && sameNumber && a.texts == b.texts;
}

bool shortToPlay(const qwel::Script& script) {
  if (script.commands.size() > 64) return false;
  double waited = 0, potions = 0;
  for (const Command& c : script.commands) {
    if (c.kind == Command::Kind::Wait) waited += c.number;
    if (c.kind == Command::Kind::Win) potions += c.number;
  }
  return waited <= 600'000 && potions <= 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qwel;
  using namespace qwel::sim;
  const std::string text(qwel::fuzz::textOf(data, size));
  Script script;
  try {
    script = parseScript(text, "fuzz.txt");
  } catch (const ScriptError& e) {
    qwel::fuzz::check(std::string_view(e.what()).starts_with("fuzz.txt:"), "a refused line is not named");
    return 0;
  }
  for (const Command& c : script.commands) {
    const Script again = parseScript(commandText(c) + "\n", "replay");
    qwel::fuzz::check(again.commands.size() == 1 && sameCommand(again.commands[0], c),
                      "a command does not read back from its replay text: " + commandText(c));
  }
  if (!shortToPlay(script)) return 0;

  NullBuffer nothing;
  std::ostream out(&nothing);
  Options options;
  options.assets = QWEL_FUZZ_ASSET_DIR;
  options.quiet = true;
  try {
    HeadlessSession session(resolveConfig(options, script.settings), out, out);
    for (const Command& c : script.commands)
      if (!c.name.empty() && c.kind != Command::Kind::PgScores) session.named(c.name);
    session.start();
    for (const Command& c : script.commands) session.run(c);
  } catch (const Failure& e) {
    qwel::fuzz::check(e.status != 1, std::string("the shipped scene failed to load: ") + e.what());
  } catch (const qwel::RandomExhausted&) {
  }
  return 0;
}
