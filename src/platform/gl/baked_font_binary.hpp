// The baked font in a compact form made at bake time from font.json (which
// stays the authored source), read with a few copies instead of a JSON
// parse of its many numbers: the web build reads it at start-up.
//
//   "QWELFNT1", onEdge, distancePerPixel, faces (count; each weight, em,
//   glyphs (count; code point, advance, box, uv each), kerning (count;
//   left, right, adjustment each)).
// Whole numbers are 4 bytes and numbers 8-byte doubles, little-endian;
// glyphs and pairs in code point order, so a font gives the same bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/gl/baked_font.hpp"

namespace qwel::gl {

std::string fontToBinary(const BakedFont& font);

// Throws std::runtime_error naming nameForErrors when the bytes are not a
// whole, well-formed font.
BakedFont parseFontBinary(std::string_view bytes, const std::string& nameForErrors);
BakedFont loadBakedFontBinary(const std::string& path);

}  // namespace qwel::gl
