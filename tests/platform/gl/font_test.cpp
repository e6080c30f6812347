// The baked font: UTF-8 decoding for text fields, and the font the build bakes.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gl/baked_font.hpp"
#include "platform/png/png_file.hpp"
#include "runtime/scene_loader.hpp"

namespace qwel::gl {
namespace {

TEST(FontTest, DecodesUtf8AndReplacesWhatIsMalformed) {
  struct Case {
    std::string text;
    std::u32string expected;
  };
  const Case cases[] = {
      {"12", U"12"},
      {"caf\xC3\xA9", U"caf\u00E9"},
      {"\xE2\x82\xAC!", U"\u20AC!"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"a\x80z", U"a\uFFFDz"},         // a stray continuation byte
      {"a\xC3", U"a\uFFFD"},           // cut short at the end
      {"\xE2\x28\xA1", U"\uFFFD(\uFFFD"},  // a broken sequence resumes at the next byte
  };
  for (const Case& c : cases) {
    std::u32string got;
    for (std::size_t i = 0; i < c.text.size();) got.push_back(nextCodePoint(c.text, i));
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(FontTest, TheBakedFontHasBothWeightsAndEveryLabelCharacter) {
  const BakedFont font = loadBakedFont(QWEL_TEST_ASSET_DIR "/font.json");
  ASSERT_EQ(font.faces.size(), 2u);
  EXPECT_EQ(font.faceFor(700).weight, 700);
  EXPECT_EQ(font.faceFor(400).weight, 400);
  EXPECT_EQ(font.faceFor(900).weight, 700);
  // The glyphs lie in the art atlas: each digit's distance field there
  // reaches inside its outline.
  const LoadedScene scene = loadSceneFile(QWEL_TEST_ASSET_DIR "/scene.json");
  const std::optional<png::Image> atlas = png::readPng(QWEL_TEST_ASSET_DIR "/" + scene.atlasImage);
  ASSERT_TRUE(atlas);
  auto deepest = [&](const Rect& uv) {
    int most = 0;
    for (int y = static_cast<int>(uv.y); y < static_cast<int>(uv.y + uv.h); ++y)
      for (int x = static_cast<int>(uv.x); x < static_cast<int>(uv.x + uv.w); ++x)
        most = std::max<int>(most, atlas->rgba[(static_cast<std::size_t>(y) * atlas->width + x) * 4 + 3]);
    return most;
  };
  for (const FontFace& face : font.faces) {
    for (char32_t c : std::u32string(U"0123456789?")) {
      auto it = face.glyphs.find(c);
      ASSERT_NE(it, face.glyphs.end()) << static_cast<int>(c);
      const Glyph& g = it->second;
      EXPECT_GT(g.advance, 0);
      ASSERT_FALSE(g.box.empty());
      ASSERT_LE(g.uv.x + g.uv.w, scene.atlasWidth);
      ASSERT_LE(g.uv.y + g.uv.h, scene.atlasHeight);
      EXPECT_GT(deepest(g.uv), font.onEdge * 255 + 16) << static_cast<int>(c);
    }
    // Digits are set on a fixed pitch, so a changing score does not jitter.
    EXPECT_DOUBLE_EQ(face.lineWidth("10", 44), face.lineWidth("88", 44));
  }
  EXPECT_GT(font.faceFor(700).lineWidth("0", 44), font.faceFor(400).lineWidth("0", 44));
}

TEST(FontTest, AMalformedDescriptionIsNamedInTheError) {
  EXPECT_THROW(
      {
        try {
          loadBakedFont("/nonexistent/font.json");
        } catch (const std::runtime_error& e) {
          EXPECT_NE(std::string(e.what()).find("/nonexistent/font.json"), std::string::npos);
          throw;
        }
      },
      std::runtime_error);
}

TEST(FontTest, NumbersThatNoIntHoldsAreRefusedNamingTheKeyAndValue) {
  auto font = [](const std::string& face) {
    return R"({"format": "qwel-font/1", "onEdge": 0.5, "distancePerPixel": 0.05, "faces": [)" +
           face + "]}";
  };
  const std::string glyph = R"({"cp": 63, "advance": 20, "box": [0, 0, 1, 1], "uv": [0, 0, 1, 1]})";
  struct Case {
    std::string text;
    const char* mentions;
  };
  const Case cases[] = {
      {font(R"({"weight": 1e10, "em": 48, "glyphs": [)" + glyph + "]}"),
       "'weight' must be a whole number from 1 to 1000, not 10000000000.0"},
      {font(R"({"weight": 400, "em": 48, "glyphs": [{"cp": -1, "advance": 1, "box": [0,0,1,1], "uv": [0,0,1,1]}]})"),
       "'cp' must be a whole number from 0 to 1114111, not -1"},
      {font(R"({"weight": 400, "em": 48, "glyphs": [)" + glyph + R"(], "kerning": [[1e20, 65, -1]]})"),
       "'kerning' must be a whole number from 0 to 1114111, not 1e+20"},
  };
  for (const Case& c : cases) {
    try {
      parseFontDescription(c.text, "font.json");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("font.json: ", 0), 0u) << e.what();
    }
  }
  const BakedFont good = parseFontDescription(font(R"({"weight": 700, "em": 48, "glyphs": [)" + glyph + "]}"), "f");
  EXPECT_EQ(good.faceFor(400).weight, 700);
}

}  // namespace
}  // namespace qwel::gl
