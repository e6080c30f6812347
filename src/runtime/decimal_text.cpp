#include "runtime/decimal_text.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qwel {

namespace decimal_fallback {

namespace {

struct Digits {
  std::string digits;  // no leading or trailing zeros (but "0" for zero)
  int exponent = 0;    // value = 0.d1d2... x 10^(exponent + 1), i.e. d1.d2... x 10^exponent
};

// printf's %.*e with p significant digits, split into digits and exponent.
Digits rounded(double magnitude, int p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", p - 1, magnitude);
  Digits d;
  const char* c = buf;
  for (; *c != 'e'; ++c)
    if (*c != '.') d.digits += *c;
  d.exponent = std::atoi(c + 1);
  return d;
}

double valueOf(const Digits& d) {
  const std::string text = d.digits + "e" + std::to_string(d.exponent - static_cast<int>(d.digits.size()) + 1);
  return std::strtod(text.c_str(), nullptr);
}

// The same digits one unit higher in the last place (carrying, which may add a digit).
Digits nextUp(Digits d) {
  int i = static_cast<int>(d.digits.size()) - 1;
  while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
  if (i < 0) {
    d.digits.insert(d.digits.begin(), '1');
    d.digits.pop_back();
    ++d.exponent;
  } else {
    ++d.digits[static_cast<std::size_t>(i)];
  }
  return d;
}

// The fewest significant digits that read back as magnitude, the nearest
// such when two do. The correctly rounded p digits are the nearest p-digit
// decimal; at a power of two the gap below the value is half the gap above,
// so the next p-digit decimal up may read back where the nearest does not.
Digits shortestDigits(double magnitude) {
  for (int p = 1; p <= 17; ++p) {
    Digits d = rounded(magnitude, p);
    if (valueOf(d) == magnitude) return d;
    Digits up = nextUp(d);
    if (up.digits.size() == d.digits.size() && valueOf(up) == magnitude) return up;
  }
  return rounded(magnitude, 17);
}

// A whole number is written with its exact digits, as std::to_chars does
// (past 2^53 they differ from the shortest digits padded with zeros).
std::string fixedForm(const Digits& d, double magnitude) {
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent >= n - 1) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", magnitude);
    return buf;
  }
  if (d.exponent >= 0)
    return d.digits.substr(0, static_cast<std::size_t>(d.exponent + 1)) + "." +
           d.digits.substr(static_cast<std::size_t>(d.exponent + 1));
  return "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
}

std::string scientificForm(const Digits& d) {
  std::string s = d.digits.substr(0, 1);
  if (d.digits.size() > 1) s += "." + d.digits.substr(1);
  const int e = d.exponent < 0 ? -d.exponent : d.exponent;
  s += d.exponent < 0 ? "e-" : "e+";
  if (e < 10) s += '0';
  return s + std::to_string(e);
}

}  // namespace

std::string shortest(double value, bool fixed) {
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  Digits d = shortestDigits(std::fabs(value));
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  const std::string sign = value < 0 ? "-" : "";
  const std::string f = fixedForm(d, std::fabs(value));
  if (fixed) return sign + f;
  const std::string s = scientificForm(d);
  return sign + (f.size() <= s.size() ? f : s);
}

DecimalParse parse(const char* first, const char* last, double& out, bool fixed) {
  const char* c = first;
  if (c != last && *c == '-') ++c;
  const char* digitsStart = c;
  while (c != last && *c >= '0' && *c <= '9') ++c;
  bool any = c != digitsStart;
  if (c != last && *c == '.') {
    const char* fraction = ++c;
    while (c != last && *c >= '0' && *c <= '9') ++c;
    any = any || c != fraction;
    if (!any) return {first, std::errc::invalid_argument};
  }
  if (!any) return {first, std::errc::invalid_argument};
  if (!fixed && c != last && (*c == 'e' || *c == 'E')) {
    const char* e = c + 1;
    if (e != last && (*e == '+' || *e == '-')) ++e;
    const char* expDigits = e;
    while (e != last && *e >= '0' && *e <= '9') ++e;
    if (e != expDigits) c = e;  // an 'e' without digits is not part of the number
  }
  const std::string text(first, c);
  errno = 0;
  const double v = std::strtod(text.c_str(), nullptr);
  // strtod says ERANGE for a subnormal result too, which from_chars takes.
  if (errno == ERANGE && (v == 0 || std::isinf(v))) return {c, std::errc::result_out_of_range};
  out = v;
  return {c, std::errc()};
}

}  // namespace decimal_fallback

#if defined(__cpp_lib_to_chars)

std::string shortestDecimal(double value, bool fixed) {
  char buf[400];  // the longest fixed form of a double is under 330 characters
  const auto r = fixed ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                       : std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

DecimalParse parseDecimalText(const char* first, const char* last, double& out, bool fixed) {
  if (first != last && (*first == 'i' || *first == 'I' || *first == 'n' || *first == 'N'))
    return {first, std::errc::invalid_argument};
  if (last - first > 1 && *first == '-' && (first[1] == 'i' || first[1] == 'I' || first[1] == 'n' || first[1] == 'N'))
    return {first, std::errc::invalid_argument};
  const auto r = fixed ? std::from_chars(first, last, out, std::chars_format::fixed) : std::from_chars(first, last, out);
  return {r.ptr, r.ec};
}

#else

std::string shortestDecimal(double value, bool fixed) { return decimal_fallback::shortest(value, fixed); }

DecimalParse parseDecimalText(const char* first, const char* last, double& out, bool fixed) {
  return decimal_fallback::parse(first, last, out, fixed);
}

#endif

}  // namespace qwel
