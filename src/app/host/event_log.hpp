// A front end's event lines: one a line, each starting with the game time in
// milliseconds ("1834.5 console: DOWN", "0 call: store.flush", "... state:").
// qwel-sim writes its whole output this way, and any front end can write the
// same lines for the same run.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "runtime/clock.hpp"
#include "seams/devices.hpp"

namespace qwel {

// Milliseconds with up to three decimals and no trailing zeros.
std::string formatMillis(Micros t);
// The shortest text that reads back as the same number ("12", "178.35").
std::string formatNumber(double v);
// A JSON string literal.
std::string jsonText(std::string_view s);

class EventLog {
 public:
  // quiet: only state lines. flushEachLine: for a terminal or a pipe read as
  // the run goes on.
  EventLog(const Clock& clock, std::ostream& out, bool quiet, bool flushEachLine = false)
      : clock_(clock), out_(out), quiet_(quiet), flush_(flushEachLine) {}

  void console(std::string_view text);
  // A request of a platform service: "call: <client.op> <args>".
  void call(std::string_view clientOp, std::string_view args = {});
  void state(std::string_view json);

 private:
  void line(std::string_view kind, std::string_view text);
  const Clock& clock_;
  std::ostream& out_;
  bool quiet_;
  bool flush_;
};

// The game's debug console as "console:" lines of an event log.
class LogConsole final : public Console {
 public:
  explicit LogConsole(EventLog& log) : log_(log) {}
  void log(std::string_view text) override { log_.console(text); }

 private:
  EventLog& log_;
};

}  // namespace qwel
