// The sim front end's output: one line per event, each starting with the
// virtual time in milliseconds ("1834.5 console: DOWN").
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "runtime/clock.hpp"

namespace qwel::sim {

// Milliseconds with up to three decimals and no trailing zeros.
std::string formatMillis(Micros t);
// The shortest text that reads back as the same number ("12", "178.35").
std::string formatNumber(double v);
// A JSON string literal.
std::string jsonText(std::string_view s);

class SimOutput {
 public:
  SimOutput(const Clock& clock, std::ostream& out, bool quiet) : clock_(clock), out_(out), quiet_(quiet) {}

  void console(std::string_view text);
  // A request of a platform service: "call: <client.op> <args>".
  void call(std::string_view clientOp, std::string_view args = {});
  void state(std::string_view json);

 private:
  void line(std::string_view kind, std::string_view text);
  const Clock& clock_;
  std::ostream& out_;
  bool quiet_;
};

}  // namespace qwel::sim
