// Number scanning shared by the transform, style and length parsers.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qwel::bake {

// Reads one SVG number ("-1.5e3", ".5", "+2") at text[pos], advancing pos past
// it. Returns nothing, leaving pos alone, when no number starts there. Like
// SVG, "1.5.5" scans as 1.5 then .5.
std::optional<double> scanNumber(std::string_view text, std::size_t& pos);

// The whole of text (surrounding spaces allowed) as one number.
std::optional<double> parseNumber(std::string_view text);

}  // namespace qwel::bake
