// What the renderer draws of a scene: transforms, visibility, alpha and tint
// down the tree, poses, and text set with the baked font.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gl/draw_list.hpp"
#include "runtime/scene_loader.hpp"

namespace qwel::gl {
namespace {

// A 100 x 100 atlas; every sprite is a 10 x 10 unit square. "label" is a
// text field set middle-anchored, with a stroke.
constexpr const char* kScene = R"({
  "format": "qwel-scene/1", "pixelScale": 2, "atlas": {"image": "a.png", "size": [100, 100]},
  "root": {"name": "GameScene", "items": [
    {"element": {"name": "box", "x": 10, "y": 20, "items": [
      {"sprite": {"pose": 0, "rect": [0, 0, 10, 10], "bounds": [0, 0, 10, 10], "uv": [0, 0, 20, 20]}},
      {"element": {"name": "child", "x": 5, "items": [
        {"sprite": {"pose": 0, "rect": [0, 0, 10, 10], "bounds": [0, 0, 10, 10], "uv": [20, 0, 20, 20]}}]}}]}},
    {"element": {"name": "posed", "poses": 2, "items": [
      {"sprite": {"pose": 1, "rect": [0, 0, 10, 10], "bounds": [0, 0, 10, 10], "uv": [40, 0, 20, 20]}},
      {"sprite": {"pose": 2, "rect": [0, 0, 10, 10], "bounds": [0, 0, 10, 10], "uv": [60, 0, 20, 20]}}]}},
    {"element": {"name": "label", "text": {"value": "AB", "fontSize": 28, "fill": 16711680, "stroke": 255,
      "strokeWidth": 4, "anchor": "middle", "x": 0, "y": 0, "weight": 700}, "items": []}}
  ]}})";

// One face at 28 px per em, so one baked pixel is one unit of a 28-unit text.
BakedFont testFont() {
  BakedFont f;
  f.onEdge = 0.5;
  f.distancePerPixel = 0.05;
  FontFace face;
  face.weight = 700;
  face.emPx = 28;
  face.glyphs[U'A'] = Glyph{10, {0, -20, 12, 24}, {0, 0, 12, 24}};
  face.glyphs[U'B'] = Glyph{12, {1, -20, 12, 24}, {12, 0, 12, 24}};
  face.kerning[(std::uint64_t{U'A'} << 32) | U'B'] = -2;
  f.faces.push_back(face);
  return f;
}

class DrawListTest : public ::testing::Test {
 protected:
  DrawListTest() : scene(loadSceneText(kScene, "test")), font(testFont()) {}
  Element& el(const char* path) { return *scene.root->findPath(path); }
  // The quads drawn, through a stage-to-screen scale of 2.
  const std::vector<Vertex>& draw() {
    list.build(*scene.root, Affine{2, 0, 0, 2, 0, 0}, DrawSource{100, 100, &font});
    return list.vertices();
  }
  // The first corner of the quad drawn from atlas column u (in atlas pixels).
  const Vertex* quadAtU(double u) {
    for (std::size_t i = 0; i < list.vertices().size(); i += 4)
      if (list.vertices()[i].mode == 0 && std::abs(list.vertices()[i].u - u / 100.0) < 1e-6) return &list.vertices()[i];
    return nullptr;
  }
  LoadedScene scene;
  BakedFont font;
  DrawList list;
};

TEST_F(DrawListTest, QuadsFollowTheWorldTransformsInDrawOrder) {
  draw();
  ASSERT_EQ(list.quads(), 3u + 4u);  // box, child, pose 1 of posed; two glyphs, stroke and fill
  const auto& v = list.vertices();
  // box at (10, 20), child 5 further right; both 10 units square, at scale 2.
  EXPECT_FLOAT_EQ(v[0].x, 20);
  EXPECT_FLOAT_EQ(v[0].y, 40);
  EXPECT_FLOAT_EQ(v[2].x, 40);
  EXPECT_FLOAT_EQ(v[2].y, 60);
  EXPECT_FLOAT_EQ(v[4].x, 30);
  EXPECT_FLOAT_EQ(v[4].u, 0.2f);
  EXPECT_FLOAT_EQ(v[8].u, 0.4f);

  el("box").setRotation(90);
  draw();
  // Turned a quarter clockwise about its registration point: +x goes to +y.
  EXPECT_NEAR(list.vertices()[1].x, 20, 1e-4);
  EXPECT_NEAR(list.vertices()[1].y, 60, 1e-4);

  el("box").setRotation(0);
  el("box").setRotationX(60);
  draw();
  // Tilted about the horizontal axis through its top edge, in perspective:
  // the far (bottom) edge recedes, so the height shrinks below the cos 60 of
  // a flat squash and that edge narrows, while the top edge, on the axis,
  // keeps its place and width.
  const auto& t = list.vertices();
  EXPECT_LT(t[2].y - t[0].y, 10 - 0.5);
  EXPECT_GT(t[2].y - t[0].y, 5);
  EXPECT_FLOAT_EQ(t[0].y, 40);
  EXPECT_NEAR(t[1].x - t[0].x, 20, 1e-4);
  EXPECT_LT(t[2].x - t[3].x, 20 - 0.5);
  // Its child turns with it: its far corner too lies short of the squash's 50.
  EXPECT_LT(t[6].y, 50 - 0.5);
  el("box").setRotationX(0);
  draw();
  EXPECT_FLOAT_EQ(list.vertices()[2].y - list.vertices()[0].y, 20) << "untilted, drawn as it is";
}

TEST_F(DrawListTest, ATiltOfZeroDrawsTheArtAsItIs) {
  el("box").setRotationX(1e-9);
  draw();
  const std::vector<Vertex> nearlyFlat = list.vertices();
  el("box").setRotationX(0);
  draw();
  for (std::size_t i = 0; i < nearlyFlat.size(); ++i) {
    EXPECT_NEAR(nearlyFlat[i].x, list.vertices()[i].x, 1e-3);
    EXPECT_NEAR(nearlyFlat[i].y, list.vertices()[i].y, 1e-3);
  }
}

TEST_F(DrawListTest, TheRootsOwnTransformIsNotApplied) {
  scene.root->setX(1000);
  draw();
  EXPECT_FLOAT_EQ(list.vertices()[0].x, 20);
}

TEST_F(DrawListTest, AnInvisibleElementHidesItsChildrenAndAlphaZeroDrawsNothing) {
  el("box").setVisible(false);
  draw();
  EXPECT_EQ(quadAtU(0), nullptr);
  EXPECT_EQ(quadAtU(20), nullptr);
  EXPECT_NE(quadAtU(40), nullptr);

  el("box").setVisible(true);
  el("box").setAlpha(0);
  draw();
  EXPECT_EQ(quadAtU(20), nullptr);
}

TEST_F(DrawListTest, AlphaAndTintMultiplyDownTheTreeIntoPremultipliedColour) {
  struct Case {
    std::optional<Color> boxTint, childTint;
    double boxAlpha, childAlpha;
    int r, g, b, a;  // the child's corner colour
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 1, 1, 255, 255, 255, 255},    // untinted: the art as drawn
      {0x3366CC, std::nullopt, 1, 1, 0x33, 0x66, 0xCC, 255},     // white art shows exactly the tint
      {0xFF8000, 0x808080, 1, 1, 128, 64, 0, 255},               // tints multiply
      {std::nullopt, 0xFF0000, 0.5, 0.5, 64, 0, 0, 64},          // alphas multiply; colour premultiplied
  };
  for (const Case& c : cases) {
    el("box").setTint(c.boxTint);
    el("box.child").setTint(c.childTint);
    el("box").setAlpha(c.boxAlpha);
    el("box.child").setAlpha(c.childAlpha);
    draw();
    const Vertex* v = quadAtU(20);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->r, c.r);
    EXPECT_EQ(v->g, c.g);
    EXPECT_EQ(v->b, c.b);
    EXPECT_EQ(v->a, c.a);
  }
}

TEST_F(DrawListTest, PoseSpritesDrawOnlyWhileTheirPoseShows) {
  draw();
  EXPECT_NE(quadAtU(40), nullptr);
  EXPECT_EQ(quadAtU(60), nullptr);
  el("posed").showPose(2);
  draw();
  EXPECT_EQ(quadAtU(40), nullptr);
  EXPECT_NE(quadAtU(60), nullptr);
}

TEST_F(DrawListTest, TextIsSetWithKerningAndAnchorStrokeUnderFill) {
  draw();
  std::vector<Vertex> glyphs;
  for (std::size_t i = 0; i < list.vertices().size(); i += 4)
    if (list.vertices()[i].mode == 255) glyphs.push_back(list.vertices()[i]);
  ASSERT_EQ(glyphs.size(), 4u);
  // "AB" is 10 - 2 + 12 = 20 units wide; middle-anchored it starts at -10.
  // A's box starts at its pen, B's 1 further than its kerned pen at -2.
  EXPECT_FLOAT_EQ(glyphs[0].x, -20);
  EXPECT_FLOAT_EQ(glyphs[1].x, -2);
  EXPECT_FLOAT_EQ(glyphs[0].y, -40);
  // First the stroke (blue, its outline 2 units = 2 px out: 0.5 - 0.1), then
  // the fill (red, inside the stroke's inner half: 0.5 + 0.1).
  EXPECT_EQ(glyphs[0].b, 255);
  EXPECT_EQ(glyphs[0].r, 0);
  EXPECT_EQ(glyphs[0].edge, 102);
  EXPECT_EQ(glyphs[2].r, 255);
  EXPECT_EQ(glyphs[2].edge, 153);

  el("label").setText("");
  draw();
  EXPECT_EQ(list.quads(), 3u);
}

TEST_F(DrawListTest, ABuiltListIsReusedWithoutGrowing) {
  draw();
  const Vertex* storage = list.vertices().data();
  const std::size_t capacity = list.vertices().capacity();
  for (int i = 0; i < 3; ++i) draw();
  EXPECT_EQ(list.vertices().data(), storage);
  EXPECT_EQ(list.vertices().capacity(), capacity);
}

}  // namespace
}  // namespace qwel::gl
