// Display names: trimmed of white space at both ends, then 1 to 20 code
// points, each a letter or decimal digit of any script, a combining mark
// after one of those, a space, '-', '_' or '.'. Control, format (invisible,
// bidirectional controls) and every other character are refused.
#pragma once

#include <optional>
#include <string>

namespace qwel::board {

constexpr int kMaxNameLength = 20;

// The name as it is kept, or nothing when it is refused (why says why).
std::optional<std::string> acceptedName(const std::string& utf8, std::string& why);

}  // namespace qwel::board
