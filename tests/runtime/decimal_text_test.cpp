// The web build's stand-in for floating-point <charconv> must print and read
// exactly what the desktop's std::to_chars and std::from_chars do.
#include "runtime/decimal_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <charconv>
#include <cfloat>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qwel {
namespace {

// Without a format, to_chars picks the shorter of plain and exponent notation; with fixed it never
// writes an exponent. The longest fixed text is that of the tiniest negative doubles, "-0." and
// some 324 digits, which fits in 400. No terminator is written, so the string ends at r.ptr.
std::string toChars(double v, bool fixed) {
  char buf[400];
  const auto r = fixed ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed) : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A failure prints the bits of the value, since its decimal text is the very thing in doubt and
// the bits also tell -0.0 from 0.0.
void expectSameDigits(double v) {
  EXPECT_EQ(decimal_fallback::shortest(v, false), toChars(v, false)) << std::bit_cast<std::uint64_t>(v);
  EXPECT_EQ(decimal_fallback::shortest(v, true), toChars(v, true)) << std::bit_cast<std::uint64_t>(v);
}

TEST(DecimalText, ShortestDigitsMatchToCharsOnGameNumbers) {
  // What the game prints most: milliseconds to three decimals, scores, fill levels, volumes.
  for (int i = -20000; i <= 20000; ++i) expectSameDigits(i / 1000.0);
  // Multiplying, not dividing, brings in rounding errors: 3 * 0.1 is 0.30000000000000004 and needs
  // 17 digits, where 0.3 needs one.
  for (int i = 0; i <= 2000; ++i) expectSameDigits(i * 0.1);
  for (int i = 0; i < 400; ++i) expectSameDigits(86400000.0 - i / 1000.0);
  expectSameDigits(1.0 / 3);
  expectSameDigits(2.0 / 3);
}

TEST(DecimalText, ShortestDigitsMatchToCharsAtTheEdges) {
  // Among them are 9007199254740993, which is 2^53 + 1 and has no double of its own, and the
  // switches between plain and exponent notation.
  std::vector<double> edges{0.0,     -0.0,      DBL_MIN, DBL_MAX, DBL_TRUE_MIN, -DBL_MAX, DBL_EPSILON,
                            1e15,    1e16,      1e17,    1e21,    1e22,         1e23,     123456789012345680.0,
                            5e-324,  9007199254740993.0, 0.3,     1e-5,         1e-7,     4.35,   2.675};
  // Runs from the smallest subnormal to the largest power a double holds. For normal numbers the
  // gap below a power of two is half the gap above it, so the range of digits that read back is
  // lopsided.
  for (int e = -1074; e <= 1023; ++e) edges.push_back(std::ldexp(1.0, e));  // powers of two, where the gaps are uneven
  for (int e = -30; e <= 30; ++e) edges.push_back(std::pow(10.0, e));
  for (double v : edges) {
    expectSameDigits(v);
    // Stepping towards 0 and towards DBL_MAX never reaches infinity: DBL_MAX and 0 stay where they
    // are, and -DBL_MAX moves inwards.
    expectSameDigits(std::nextafter(v, 0.0));
    expectSameDigits(std::nextafter(v, DBL_MAX));
  }
}

TEST(DecimalText, ShortestDigitsMatchToCharsOnRandomBits) {
  // The fixed seed gives the same bits on each run, so a failing value comes up again.
  std::mt19937_64 gen(7);
  for (int i = 0; i < 20000; ++i) {
    const double v = std::bit_cast<double>(gen());
    // Random bits give infinity or NaN about once in 2048, when the exponent bits are all ones.
    if (std::isfinite(v)) expectSameDigits(v);
  }
  // and on random values in everyday magnitudes
  std::uniform_real_distribution<double> everyday(-1e7, 1e7);
  for (int i = 0; i < 20000; ++i) expectSameDigits(everyday(gen));
}

TEST(DecimalText, ReadsWhatFromCharsReads) {
  // Many of these are read just in part: "12abc" gives 12 and stops at the a, "1e" gives 1 and
  // stops at the e. In fixed format "1e3" also stops after the 1. "+1" is refused, as from_chars
  // takes no plus sign.
  const std::vector<std::string> texts{
      "0",    "-0",    "12",     "12.5",  "-3.25", ".5",    "5.",   "1e3",  "1E3",  "1e+3", "1e-3", "1e",   "1e+",
      "2.5e", "12abc", "",       "-",     ".",     "-.",    "+1",   " 1",   "1 ",   "abc",  "0.1",  "1e400", "-1e400",
      "0.30000000000000004", "123456789012345678901234567890", "00012", "1.2.3", "--1", "4.9e-324"};
  for (const std::string& t : texts) {
    for (bool fixed : {false, true}) {
      double expected = -7, got = -7;
      const auto want = fixed ? std::from_chars(t.data(), t.data() + t.size(), expected, std::chars_format::fixed)
                              : std::from_chars(t.data(), t.data() + t.size(), expected);
      const DecimalParse have = decimal_fallback::parse(t.data(), t.data() + t.size(), got, fixed);
      EXPECT_EQ(have.ec, want.ec) << '"' << t << '"' << (fixed ? " fixed" : "");
      EXPECT_EQ(have.ptr - t.data(), want.ptr - t.data()) << '"' << t << '"' << (fixed ? " fixed" : "");
      // The value counts only when the read succeeded; after an error just the code and the
      // stopping place are compared.
      if (want.ec == std::errc()) {
        EXPECT_EQ(got, expected) << '"' << t << '"';
      }
    }
  }
}

// std::from_chars does accept such texts, so they are kept out of the comparison above and checked
// against a plain refusal that leaves the value untouched.
TEST(DecimalText, RefusesInfinityAndNanTexts) {
  for (const std::string t : {"inf", "-inf", "nan", "INF", "infinity", "-nan"}) {
    double v = 1;
    EXPECT_EQ(parseDecimalText(t.data(), t.data() + t.size(), v).ec, std::errc::invalid_argument) << t;
    EXPECT_EQ(v, 1);
  }
}

}  // namespace
}  // namespace qwel
