#include "board/display_name.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <vector>

namespace qwel::board {

std::optional<std::string> acceptedName(const std::string& utf8, std::string& why) {
  std::vector<UChar32> points;
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto length = static_cast<std::int32_t>(utf8.size());
  if (utf8.size() > 1024) {
    why = "the name is too long";
    return std::nullopt;
  }
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      why = "the name is not UTF-8 text";
      return std::nullopt;
    }
    points.push_back(c);
  }
  std::size_t first = 0, last = points.size();
  while (first < last && u_isUWhiteSpace(points[first])) ++first;
  while (last > first && u_isUWhiteSpace(points[last - 1])) --last;
  if (first == last) {
    why = "the name is empty";
    return std::nullopt;
  }
  if (last - first > static_cast<std::size_t>(kMaxNameLength)) {
    why = "the name is longer than " + std::to_string(kMaxNameLength) + " characters";
    return std::nullopt;
  }
  bool afterLetter = false;
  std::string kept;
  for (std::size_t k = first; k < last; ++k) {
    const UChar32 c = points[k];
    const std::int8_t type = u_charType(c);
    const bool letterOrDigit = u_isalpha(c) || type == U_DECIMAL_DIGIT_NUMBER;
    const bool mark = type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
    const bool plain = c == ' ' || c == '-' || c == '_' || c == '.';
    // u_isalpha counts some format-like letters; a letter must not be one.
    const bool invisible = type == U_FORMAT_CHAR || type == U_CONTROL_CHAR || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    if (invisible || !(letterOrDigit || plain || (mark && afterLetter))) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
      why = std::string("the name holds a character names may not have (") + hex + ")";
      return std::nullopt;
    }
    afterLetter = letterOrDigit || (mark && afterLetter);
    char buffer[4];
    std::int32_t n = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), n, 4, c, error);
    if (error) continue;  // cannot happen for a code point U8_NEXT read
    kept.append(buffer, static_cast<std::size_t>(n));
  }
  return kept;
}

}  // namespace qwel::board
