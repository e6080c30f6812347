// The bitmap font the renderer draws text fields with: signed-distance-field
// glyphs baked from a TrueType font at build time (qwel-bake-font), one face
// per weight, packed into the art atlas's alpha by qwel-bake-scene.
//
// A glyph's distance field holds, for each texel, how far it lies inside (+)
// or outside (-) the outline, mapped to 0..1 around onEdge. Sampling it with a
// threshold draws the glyph at any size; moving the threshold outwards draws
// its stroke.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/geometry.hpp"

namespace qwel::gl {

struct Glyph {
  double advance = 0;  // pen advance, in baked pixels
  Rect box;            // the distance field's quad, relative to the pen on the baseline (y down), baked pixels
  Rect uv;             // the same quad in the art atlas, in the units of the sprites' uv
};

class FontFace {
 public:
  int weight = 400;
  double emPx = 0;  // baked pixels per em (the font size)
  std::unordered_map<char32_t, Glyph> glyphs;
  std::unordered_map<std::uint64_t, double> kerning;  // (left << 32 | right) -> baked pixels

  // The glyph drawn for cp: '?' for a character the face lacks; nullptr only
  // when the face lacks '?' too.
  const Glyph* glyph(char32_t cp) const;
  double kern(char32_t left, char32_t right) const;
  // The advance width of a line of text set at fontSize, in fontSize's units.
  double lineWidth(std::string_view utf8, double fontSize) const;
};

struct BakedFont {
  double onEdge = 0.5;              // the outline's value, 0..1
  double distancePerPixel = 0.05;   // change of value per baked pixel away from the outline
  std::vector<FontFace> faces;

  // The face closest in weight (faces must not be empty).
  const FontFace& faceFor(int weight) const;
};

// Reads font.json. Throws std::runtime_error naming the file when it cannot
// be read or is malformed.
BakedFont loadBakedFont(const std::string& jsonPath);
// The same for the text of font.json; errors name nameForErrors, and a
// number out of its range names its key and value.
BakedFont parseFontDescription(std::string_view json, const std::string& nameForErrors);

// Decodes the next code point of UTF-8 text at i and moves i past it; a
// malformed sequence yields U+FFFD and skips one byte.
char32_t nextCodePoint(std::string_view utf8, std::size_t& i);

}  // namespace qwel::gl
