// Numbers as a player reads them, on labels and in lists: the shortest
// digits that read back as the value, in fixed notation. A whole value is
// plain digits ("12"), any other has its fraction without trailing zeros
// ("12.5"); never an exponent, never a lone point.
#pragma once

#include <charconv>
#include <string>

namespace qwel {

inline std::string numberText(double value) {
  if (value == 0) return "0";  // also for -0
  char buf[400];  // the longest fixed form of a double is under 330 characters
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

}  // namespace qwel
