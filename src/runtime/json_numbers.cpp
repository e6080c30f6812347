/*
 * Turns JSON numbers into range-checked whole numbers, with one branch for each way the library
 * stores a number; whatever fits none of them, or lies out of range, ends in the same exception.
 */
#include "runtime/json_numbers.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace qwel {

long long wholeNumberIn(const nlohmann::json& value, long long lo, long long hi, std::string_view key) {
  auto fail = [&] {
    throw std::invalid_argument("'" + std::string(key) + "' must be a whole number from " + std::to_string(lo) +
                                " to " + std::to_string(hi) + ", not " + jsonValueForMessage(value));
  };
  // Must come before the integer branch: is_number_integer is true for unsigned values too, and a
  // huge one would turn negative as a long long.
  if (value.is_number_unsigned()) {
    const auto v = value.get<unsigned long long>();
    if (v > static_cast<unsigned long long>(hi)) fail();
    // A negative lo is skipped, as its cast to unsigned would be huge and refuse every value.
    if (lo >= 0 && v < static_cast<unsigned long long>(lo)) fail();
    return static_cast<long long>(v);
  }
  if (value.is_number_integer()) {
    const auto v = value.get<long long>();
    if (v < lo || v > hi) fail();
    return v;
  }
  if (value.is_number_float()) {
    // Compared as doubles before any conversion: the range's ends are far
    // inside what a double holds exactly for every range used here.
    const double v = value.get<double>();
    // A float with no fraction passes, so 1e3 gives 1000 while 2.5 fails.
    if (!std::isfinite(v) || std::trunc(v) != v || v < static_cast<double>(lo) || v > static_cast<double>(hi)) fail();
    return static_cast<long long>(v);
  }
  fail();
  return 0;
}

std::string jsonValueForMessage(const nlohmann::json& value) {
  if (!value.is_primitive()) return std::string("a ") + value.type_name();
  // With replace, invalid UTF-8 is shown as a substitute character; by default dump would throw
  // and hide the real error.
  std::string shown = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
  return shown;
}

long long wholeNumberAt(const nlohmann::json& object, std::string_view key, long long fallback, long long lo,
                        long long hi) {
  const auto it = object.find(key);
  // The fallback is returned without a range check. A key that is present but null is an error,
  // not a missing key.
  if (it == object.end()) return fallback;
  return wholeNumberIn(*it, lo, hi, key);
}

}  // namespace qwel
