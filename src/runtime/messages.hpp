// Messages for a terminal: bytes that would steer it (control characters
// from a script line, a file name or a command line) are written as \xNN.
#pragma once

#include <string>
#include <string_view>

namespace qwel {

inline std::string escapeControl(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace qwel
