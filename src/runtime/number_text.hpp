// Numbers as a player reads them, on labels and in lists: the shortest
// digits that read back as the value, in fixed notation. A whole value is
// plain digits ("12"), any other has its fraction without trailing zeros
// ("12.5"); never an exponent, never a lone point.
#pragma once

#include <string>

#include "runtime/decimal_text.hpp"

namespace qwel {

inline std::string numberText(double value) {
  if (value == 0) return "0";  // also for -0
  return shortestDecimal(value, true);
}

}  // namespace qwel
