/*
 * Writes a baked font as a flat run of bytes and reads it back into the same structure. Writer and
 * reader hold no shared description of the layout: they agree because they go through the fields
 * in the same order, so a field added to one must be added to the other at the same place, and to
 * the size constants above them. The reader builds the font locally and returns it once the whole
 * input has been gone through.
 */
#include "platform/gl/baked_font_binary.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "runtime/byte_stream.hpp"
#include "runtime/file_bytes.hpp"

namespace qwel::gl {

namespace {

constexpr std::string_view kMagic = "QWELFNT1";
// The least a face takes: weight, em and the two counts, 20 bytes for a face with no glyphs and no
// pairs.
constexpr std::size_t kMinFaceBytes = 4 + 8 + 4 + 4;
// A code point, then nine doubles: the advance, four for the box and four for the uv, 76 bytes in
// all.
constexpr std::size_t kGlyphBytes = 4 + 9 * 8;
constexpr std::size_t kPairBytes = 4 + 4 + 8;
constexpr std::uint32_t kLastCodePoint = 0x10FFFF;

// Hash maps iterate in no fixed order, so the keys are sorted to make equal fonts give equal
// bytes. Kerning keys sort by left character first, then right, because the left one sits in the
// high half.
template <class Map>
std::vector<typename Map::key_type> sortedKeys(const Map& m) {
  std::vector<typename Map::key_type> keys;
  keys.reserve(m.size());
  for (const auto& [k, v] : m) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  return keys;
}

char32_t codePoint(ByteReader& r) {
  const std::uint32_t cp = r.u32();
  if (cp > kLastCodePoint) r.fail("code point " + std::to_string(cp) + " is none of Unicode's");
  return static_cast<char32_t>(cp);
}

}  // namespace

std::string fontToBinary(const BakedFont& font) {
  ByteWriter w;
  w.raw(kMagic);
  w.f64(font.onEdge);
  w.f64(font.distancePerPixel);
  w.u32(static_cast<std::uint32_t>(font.faces.size()));
  for (const FontFace& f : font.faces) {
    w.u32(static_cast<std::uint32_t>(f.weight));
    w.f64(f.emPx);
    w.u32(static_cast<std::uint32_t>(f.glyphs.size()));
    for (const char32_t cp : sortedKeys(f.glyphs)) {
      const Glyph& g = f.glyphs.at(cp);
      w.u32(static_cast<std::uint32_t>(cp));
      w.f64(g.advance);
      w.rect(g.box);
      w.rect(g.uv);
    }
    w.u32(static_cast<std::uint32_t>(f.kerning.size()));
    for (const std::uint64_t pair : sortedKeys(f.kerning)) {
      w.u32(static_cast<std::uint32_t>(pair >> 32));
      w.u32(static_cast<std::uint32_t>(pair & 0xFFFFFFFFu));
      w.f64(f.kerning.at(pair));
    }
  }
  return w.bytes();
}

BakedFont parseFontBinary(std::string_view bytes, const std::string& nameForErrors) {
  try {
    ByteReader r(bytes);
    if (!r.opensWith(kMagic)) throw std::runtime_error("not a baked font (it does not open with \"QWELFNT1\")");
    BakedFont font;
    font.onEdge = r.f64();
    font.distancePerPixel = r.f64();
    const std::uint32_t faces = r.count(kMinFaceBytes, "faces");
    for (std::uint32_t i = 0; i < faces; ++i) {
      FontFace face;
      const std::uint32_t weight = r.u32();
      if (weight < 1 || weight > 1000) r.fail("weight " + std::to_string(weight) + " outside 1..1000");
      face.weight = static_cast<int>(weight);
      face.emPx = r.f64();
      const std::uint32_t glyphs = r.count(kGlyphBytes, "glyphs");
      face.glyphs.reserve(glyphs);
      for (std::uint32_t g = 0; g < glyphs; ++g) {
        const char32_t cp = codePoint(r);
        Glyph glyph;
        glyph.advance = r.f64();
        glyph.box = r.rect();
        glyph.uv = r.rect();
        face.glyphs[cp] = glyph;
      }
      const std::uint32_t pairs = r.count(kPairBytes, "kerning pairs");
      face.kerning.reserve(pairs);
      for (std::uint32_t k = 0; k < pairs; ++k) {
        // Both halves are held in 64 bits before the shift below; shifting a 32-bit value by 32
        // would be undefined.
        const std::uint64_t left = codePoint(r);
        const std::uint64_t right = codePoint(r);
        face.kerning[(left << 32) | right] = r.f64();
      }
      font.faces.push_back(std::move(face));
    }
    r.end();
    // Refused here as in the JSON parser, because BakedFont::faceFor starts from faces.front().
    if (font.faces.empty()) throw std::runtime_error("the font has no faces");
    return font;
  } catch (const std::exception& e) {
    // The name is put in front of whatever was thrown above, by the reader or by this function, so
    // messages inside the try leave it out.
    throw std::runtime_error(nameForErrors + ": " + e.what());
  }
}

BakedFont loadBakedFontBinary(const std::string& path) {
  const std::optional<std::string> bytes = readFileBytes(path);
  if (!bytes) throw std::runtime_error(path + ": cannot open the baked font");
  return parseFontBinary(*bytes, path);
}

}  // namespace qwel::gl
