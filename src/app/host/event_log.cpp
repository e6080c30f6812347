/*
 * Turns game times, numbers and strings into text and writes them out as event lines. Console,
 * call and state lines all end in line(), which stamps them with the clock's present time; the
 * quiet flag stops the first two before they get there.
 */
#include "app/host/event_log.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "runtime/decimal_text.hpp"

namespace qwel {

std::string formatMillis(Micros t) {
  const bool negative = t < 0;
  const Micros a = negative ? -t : t;
  std::string s = (negative ? "-" : "") + std::to_string(a / 1000);
  Micros frac = a % 1000;
  if (frac != 0) {
    std::string digits = std::to_string(frac);
    // Padded before the zeros are cut, so that 1005 gives "005" and "1.005", while 1834500 gives
    // "500" and "1834.5".
    digits.insert(0, 3 - digits.size(), '0');
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    s += "." + digits;
  }
  return s;
}

std::string formatNumber(double v) {
  if (v == 0) return "0";  // also for -0
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
  return shortestDecimal(v);
}

// Escapes keep line breaks out of the result; text that is not valid UTF-8 makes dump throw.
std::string jsonText(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }

void EventLog::line(std::string_view kind, std::string_view text) {
  out_ << formatMillis(clock_.now()) << ' ' << kind << ": " << text << '\n';
  if (flush_) out_.flush();
}

void EventLog::console(std::string_view text) {
  if (!quiet_) line("console", text);
}

void EventLog::call(std::string_view clientOp, std::string_view args) {
  if (quiet_) return;
  std::string text(clientOp);
  if (!args.empty()) text += " " + std::string(args);
  line("call", text);
}

void EventLog::state(std::string_view json) { line("state", json); }

}  // namespace qwel
