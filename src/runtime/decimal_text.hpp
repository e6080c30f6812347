// Doubles to and from decimal text, the same on every standard library. The
// output is std::to_chars's shortest form: the fewest digits that read back
// as the value, in fixed notation or, where that is shorter, scientific
// ("1e+20"). Where the library lacks floating-point <charconv> (libc++ 13,
// the web build's), printf's and strtod's correctly rounded conversions stand
// in; the fallback is compiled everywhere so that its digits can be checked
// against std::to_chars on the desktop.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace qwel {

// As std::to_chars(value) (shortest) or, with fixed, std::to_chars(value,
// std::chars_format::fixed). Finite values only.
std::string shortestDecimal(double value, bool fixed = false);

struct DecimalParse {
  const char* ptr;  // one past the last character read
  std::errc ec;
};
// As std::from_chars(first, last, out) (general) or with
// std::chars_format::fixed: a decimal number with an optional leading '-'
// ("inf" and "nan" are refused here). out is left alone on failure.
DecimalParse parseDecimalText(const char* first, const char* last, double& out, bool fixed = false);

namespace decimal_fallback {
std::string shortest(double value, bool fixed);
DecimalParse parse(const char* first, const char* last, double& out, bool fixed);
}  // namespace decimal_fallback

}  // namespace qwel
