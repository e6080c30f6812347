/*
 * Turns the text of font.json into faces of glyphs and kerning, and measures text with them.
 * Loading reads the whole file and hands it to the parser, which checks the format marker before
 * the other fields and returns a finished font or throws. Measuring decodes UTF-8 one code point
 * at a time and adds up kerning and advances in baked pixels, scaling to the font size at the end.
 * Parsing and lookup share one way of keying a kerning pair.
 */
#include "platform/gl/baked_font.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "runtime/file_bytes.hpp"
#include "runtime/json_numbers.hpp"

namespace qwel::gl {

namespace {
// The left character takes the high 32 bits, so order counts: 'A' then 'V' is 0x0000004100000056,
// and 'V' then 'A' is another key. The binary form builds and splits the same layout by hand, so a
// change here must be made there too.
std::uint64_t pairKey(char32_t a, char32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }

Rect rectOf(const nlohmann::json& j) {
  return {j.at(0).get<double>(), j.at(1).get<double>(), j.at(2).get<double>(), j.at(3).get<double>()};
}
}  // namespace

const Glyph* FontFace::glyph(char32_t cp) const {
  if (auto it = glyphs.find(cp); it != glyphs.end()) return &it->second;
  if (auto it = glyphs.find(U'?'); it != glyphs.end()) return &it->second;
  return nullptr;
}

double FontFace::kern(char32_t left, char32_t right) const {
  auto it = kerning.find(pairKey(left, right));
  return it == kerning.end() ? 0.0 : it->second;
}

double FontFace::lineWidth(std::string_view utf8, double fontSize) const {
  double px = 0;
  char32_t previous = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = nextCodePoint(utf8, i);
    // Zero stands for no character yet. The pair is looked up by the characters of the text, even
    // where '?' is drawn for one of them.
    if (previous != 0) px += kern(previous, cp);
    if (const Glyph* g = glyph(cp)) px += g->advance;
    previous = cp;
  }
  // For example, advances adding up to 96 baked pixels at an em of 64 give 96 * 20 / 64 = 30 at
  // font size 20. A face without an em measures 0 instead of dividing by it.
  return emPx > 0 ? px * fontSize / emPx : 0;
}

const FontFace& BakedFont::faceFor(int weight) const {
  const FontFace* best = &faces.front();
  // The comparison is strict, so on a tie the earlier face stays: weight 550 between faces 400 and
  // 700 gets whichever is listed first.
  for (const FontFace& f : faces)
    if (std::abs(f.weight - weight) < std::abs(best->weight - weight)) best = &f;
  return *best;
}

char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  int extra = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // i + extra is the index of the sequence's last byte, which must lie within the text before the
  // loop below reads it.
  if (i + static_cast<std::size_t>(extra) >= s.size()) {  // cut short
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<std::size_t>(k));
    // Just the lead byte is skipped, so the byte that broke the sequence is decoded afresh: C3 41
    // yields U+FFFD and then 'A'.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

BakedFont parseFontDescription(std::string_view text, const std::string& name) {
  auto fail = [&](const std::string& why) -> std::runtime_error { return std::runtime_error(name + ": " + why); };
  // A code point is one of Unicode's; a weight one of CSS's.
  auto codePoint = [](const nlohmann::json& j, const char* key) {
    return static_cast<char32_t>(wholeNumberIn(j, 0, 0x10FFFF, key));
  };
  BakedFont font;
  try {
    const nlohmann::json doc = nlohmann::json::parse(text);
    if (doc.value("format", "") != "qwel-font/1") throw fail("not a baked font (format is not \"qwel-font/1\")");
    if (doc.contains("image")) throw fail("the font is not placed in the art atlas (bake it with qwel-bake-scene --font)");
    font.onEdge = doc.at("onEdge").get<double>();
    font.distancePerPixel = doc.at("distancePerPixel").get<double>();
    for (const auto& f : doc.at("faces")) {
      FontFace face;
      face.weight = static_cast<int>(wholeNumberIn(f.at("weight"), 1, 1000, "weight"));
      face.emPx = f.at("em").get<double>();
      for (const auto& g : f.at("glyphs"))
        face.glyphs[codePoint(g.at("cp"), "cp")] = Glyph{g.at("advance").get<double>(), rectOf(g.at("box")), rectOf(g.at("uv"))};
      if (const auto kerning = f.find("kerning"); kerning != f.end())
        for (const auto& k : *kerning)
          face.kerning[pairKey(codePoint(k.at(0), "kerning"), codePoint(k.at(1), "kerning"))] = k.at(2).get<double>();
      font.faces.push_back(std::move(face));
    }
    if (font.faces.empty()) throw fail("the font has no faces");
  } catch (const std::runtime_error&) {
    // Errors made by fail already carry the name and would get it twice below. The JSON library's
    // exceptions are not runtime_errors, so they fall through to the next handler, which adds it.
    throw;
  } catch (const std::exception& e) {
    throw fail(e.what());
  }
  return font;
}

BakedFont loadBakedFont(const std::string& jsonPath) {
  const std::optional<std::string> text = readFileBytes(jsonPath);
  if (!text) throw std::runtime_error(jsonPath + ": cannot open the font description");
  return parseFontDescription(*text, jsonPath);
}

}  // namespace qwel::gl
