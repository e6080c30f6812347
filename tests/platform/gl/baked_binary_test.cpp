// The compact baked forms of the scene and the font: the build's own scene
// and font read back from them exactly as from their JSON, and a broken file
// is refused with a message naming it.
#include <gtest/gtest.h>

#include <string>

#include "platform/gl/baked_font_binary.hpp"
#include "runtime/byte_stream.hpp"
#include "runtime/scene_binary.hpp"

namespace qwel {
namespace {

void expectSameRect(const Rect& a, const Rect& b, const std::string& where) {
  EXPECT_EQ(a.x, b.x) << where;
  EXPECT_EQ(a.y, b.y) << where;
  EXPECT_EQ(a.w, b.w) << where;
  EXPECT_EQ(a.h, b.h) << where;
}

void expectSameTree(const Element& a, const Element& b) {
  const std::string where = a.path();
  ASSERT_EQ(a.name(), b.name()) << where;
  EXPECT_EQ(a.x(), b.x()) << where;
  EXPECT_EQ(a.y(), b.y()) << where;
  EXPECT_EQ(a.rotation(), b.rotation()) << where;
  EXPECT_EQ(a.scaleX(), b.scaleX()) << where;
  EXPECT_EQ(a.scaleY(), b.scaleY()) << where;
  EXPECT_EQ(a.alpha(), b.alpha()) << where;
  EXPECT_EQ(a.visible(), b.visible()) << where;
  EXPECT_EQ(a.poseCount(), b.poseCount()) << where;
  expectSameRect(a.naturalBounds(), b.naturalBounds(), where + " natural bounds");
  EXPECT_EQ(a.text(), b.text()) << where;
  ASSERT_EQ(a.textStyle().has_value(), b.textStyle().has_value()) << where;
  if (a.textStyle()) {
    const TextStyle &s = *a.textStyle(), &t = *b.textStyle();
    EXPECT_EQ(s.fontSize, t.fontSize) << where;
    EXPECT_EQ(s.fill, t.fill) << where;
    EXPECT_EQ(s.stroke, t.stroke) << where;
    EXPECT_EQ(s.strokeWidth, t.strokeWidth) << where;
    EXPECT_EQ(s.anchor, t.anchor) << where;
    EXPECT_EQ(s.origin.x, t.origin.x) << where;
    EXPECT_EQ(s.origin.y, t.origin.y) << where;
    EXPECT_EQ(s.weight, t.weight) << where;
  }
  ASSERT_EQ(a.items().size(), b.items().size()) << where;
  for (std::size_t i = 0; i < a.items().size(); ++i) {
    const Element::Item &p = a.items()[i], &q = b.items()[i];
    ASSERT_EQ(p.isChild, q.isChild) << where << " item " << i;
    if (p.isChild) {
      expectSameTree(*a.children()[p.index], *b.children()[q.index]);
    } else {
      const Sprite &s = a.sprites()[p.index], &t = b.sprites()[q.index];
      EXPECT_EQ(s.pose, t.pose) << where;
      expectSameRect(s.rect, t.rect, where + " rect");
      expectSameRect(s.bounds, t.bounds, where + " bounds");
      expectSameRect(s.uv, t.uv, where + " uv");
    }
  }
}

TEST(BakedBinary, TheBuildsSceneReadsBackAsFromItsJson) {
  const LoadedScene json = loadSceneFile(QWEL_TEST_ASSET_DIR "/scene.json");
  const LoadedScene bin = loadSceneBinary(sceneToBinary(json), "scene.bin");
  EXPECT_EQ(bin.atlasImage, json.atlasImage);
  EXPECT_EQ(bin.atlasWidth, json.atlasWidth);
  EXPECT_EQ(bin.atlasHeight, json.atlasHeight);
  EXPECT_EQ(bin.pixelScale, json.pixelScale);
  ASSERT_EQ(bin.atlasTextures.size(), json.atlasTextures.size());
  for (std::size_t i = 0; i < json.atlasTextures.size(); ++i) {
    EXPECT_EQ(bin.atlasTextures[i].file, json.atlasTextures[i].file);
    EXPECT_EQ(bin.atlasTextures[i].scale, json.atlasTextures[i].scale);
  }
  expectSameTree(*json.root, *bin.root);
}

TEST(BakedBinary, TheBuildsFontReadsBackAsFromItsJson) {
  const gl::BakedFont json = gl::loadBakedFont(QWEL_TEST_ASSET_DIR "/font.json");
  const std::string bytes = gl::fontToBinary(json);
  const gl::BakedFont bin = gl::parseFontBinary(bytes, "font.bin");
  EXPECT_EQ(bin.onEdge, json.onEdge);
  EXPECT_EQ(bin.distancePerPixel, json.distancePerPixel);
  ASSERT_EQ(bin.faces.size(), json.faces.size());
  for (std::size_t f = 0; f < json.faces.size(); ++f) {
    const gl::FontFace &a = json.faces[f], &b = bin.faces[f];
    EXPECT_EQ(a.weight, b.weight);
    EXPECT_EQ(a.emPx, b.emPx);
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
    for (const auto& [cp, g] : a.glyphs) {
      ASSERT_TRUE(b.glyphs.contains(cp)) << static_cast<std::uint32_t>(cp);
      EXPECT_EQ(b.glyphs.at(cp).advance, g.advance);
      expectSameRect(b.glyphs.at(cp).box, g.box, "box");
      expectSameRect(b.glyphs.at(cp).uv, g.uv, "uv");
    }
    EXPECT_EQ(a.kerning, b.kerning);
  }
  // The same font gives the same bytes (the maps are written in order).
  EXPECT_EQ(gl::fontToBinary(bin), bytes);
}

// A small scene's bytes, with one field made wrong by the caller's choice.
struct SceneKnobs {
  std::string magic = "QWELSCN1";
  std::uint32_t classes = 1;  // atlas classes: the first of classScale, each next classStep larger
  double classScale = 1;
  double classStep = 1;
  std::uint32_t poses = 2;
  std::uint32_t spritePose = 2;
  std::uint8_t itemKind = 0;
  std::uint8_t anchor = 1;
  double alpha = 1;
  std::uint32_t fill = 0xFFFFFF;
  int depth = 1;  // elements in a chain below the root
  std::string after;
};

void writeSceneElement(ByteWriter& w, const SceneKnobs& k, int level) {
  w.text(level == 0 ? "GameScene" : "e" + std::to_string(level));
  for (const double v : {0.0, 0.0, 0.0, 1.0, 1.0}) w.f64(v);
  w.f64(k.alpha);
  w.u8(1);
  w.u32(k.poses);
  w.u8(1);  // a text
  w.text("12");
  w.f64(36);
  w.u32(k.fill);
  w.u8(0);  // no stroke
  w.f64(0);
  w.u8(k.anchor);
  w.f64(0);
  w.f64(0);
  w.u32(700);
  const bool chain = level < k.depth;
  w.u32(chain ? 2 : 1);
  w.u8(k.itemKind);
  w.u32(k.spritePose);
  for (int i = 0; i < 12; ++i) w.f64(i);
  if (chain) {
    w.u8(1);
    writeSceneElement(w, k, level + 1);
  }
}

std::string sceneBytes(const SceneKnobs& k) {
  ByteWriter w;
  w.raw(k.magic);
  w.f64(2);
  w.text("atlas.png");
  w.u32(64);
  w.u32(64);
  w.u32(k.classes);
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(k.classes, 32); ++i) {
    w.text("atlas-" + std::to_string(i) + ".tex");
    w.f64(k.classScale + i * k.classStep);
  }
  writeSceneElement(w, k, 0);
  w.raw(k.after);
  return w.bytes();
}

std::string sceneError(const std::string& bytes) {
  try {
    loadSceneBinary(bytes, "scene.bin");
  } catch (const SceneError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(BakedBinary, BrokenScenesAreRefusedNamingTheFileAndTheFault) {
  const LoadedScene fine = loadSceneBinary(sceneBytes({}), "scene.bin");
  EXPECT_EQ(fine.root->findPath("e1")->poseCount(), 2);
  EXPECT_EQ(fine.root->findPath("e1")->textStyle()->anchor, TextStyle::Anchor::Middle);

  struct Case {
    SceneKnobs knobs;
    const char* mentions;
  };
  std::vector<Case> cases(11);
  cases[0] = {{.magic = "QWELSCN0"}, "not a baked scene"};
  cases[1] = {{.classes = 1u << 30}, "larger than the file holds"};
  cases[2] = {{.poses = 0}, "poses 0 outside 1..1000"};
  cases[3] = {{.spritePose = 3}, "a sprite names pose 3"};
  cases[4] = {{.itemKind = 2}, "neither a sprite nor an element"};
  cases[5] = {{.anchor = 3}, "an anchor"};
  cases[6] = {{.alpha = std::numeric_limits<double>::quiet_NaN()}, "not finite"};
  cases[7] = {{.fill = 0x1000000}, "fill 16777216"};
  cases[8] = {{.after = "x"}, "1 bytes after the end"};
  // Sixteen classes or more of one scale once came back in another order.
  cases[9] = {{.classes = 17, .classStep = 0}, "the atlas textures 'atlas-0.tex' and 'atlas-1.tex' have the same scale"};
  cases[10] = {{.classScale = 0}, "'atlas-0.tex' has a scale that is not a positive number"};
  for (const Case& c : cases) {
    const std::string error = sceneError(sceneBytes(c.knobs));
    EXPECT_EQ(error.rfind("scene.bin: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
  // A fault inside an element names it.
  EXPECT_NE(sceneError(sceneBytes({.spritePose = 3})).find("element 'GameScene': a sprite names pose 3"), std::string::npos);
  // What a real scene nests reads; one level more than the JSON's cap does not.
  EXPECT_EQ(sceneError(sceneBytes({.depth = 64})), "accepted");
  EXPECT_NE(sceneError(sceneBytes({.depth = 65})).find("elements are nested deeper than 64 levels"), std::string::npos);
  // Cut short anywhere, the file is refused.
  const std::string whole = sceneBytes({});
  for (std::size_t n = 0; n < whole.size(); ++n)
    EXPECT_EQ(sceneError(whole.substr(0, n)).rfind("scene.bin: ", 0), 0u) << n;
}

TEST(BakedBinary, BrokenFontsAreRefusedNamingTheFileAndTheFault) {
  const auto font = [](std::uint32_t faces, std::uint32_t weight, std::uint32_t cp, std::uint32_t glyphs) {
    ByteWriter w;
    w.raw("QWELFNT1");
    w.f64(0.5);
    w.f64(0.06);
    w.u32(faces);
    for (std::uint32_t f = 0; f < std::min<std::uint32_t>(faces, 1); ++f) {
      w.u32(weight);
      w.f64(56);
      w.u32(glyphs);
      for (std::uint32_t g = 0; g < std::min<std::uint32_t>(glyphs, 1); ++g) {
        w.u32(cp);
        for (int i = 0; i < 9; ++i) w.f64(i);
      }
      w.u32(0);
    }
    return w.bytes();
  };
  const auto error = [](const std::string& bytes) -> std::string {
    try {
      gl::parseFontBinary(bytes, "font.bin");
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "accepted";
  };
  EXPECT_EQ(gl::parseFontBinary(font(1, 400, 'A', 1), "font.bin").faces.at(0).glyphs.at(U'A').advance, 0);
  struct Case {
    std::string bytes;
    const char* mentions;
  };
  const Case cases[] = {
      {"QWELFNT0", "not a baked font"},
      {font(0, 400, 'A', 1), "the font has no faces"},
      {font(1, 0, 'A', 1), "weight 0 outside 1..1000"},
      {font(1, 400, 0x110000, 1), "code point 1114112"},
      {font(1, 400, 'A', 1u << 30), "larger than the file holds"},
      {font(1, 400, 'A', 1) + "x", "1 bytes after the end"},
  };
  for (const Case& c : cases) {
    const std::string e = error(c.bytes);
    EXPECT_EQ(e.rfind("font.bin: ", 0), 0u) << e;
    EXPECT_NE(e.find(c.mentions), std::string::npos) << e;
  }
  const std::string whole = font(1, 400, 'A', 1);
  for (std::size_t n = 0; n < whole.size(); ++n) EXPECT_EQ(error(whole.substr(0, n)).rfind("font.bin: ", 0), 0u) << n;
}

}  // namespace
}  // namespace qwel
