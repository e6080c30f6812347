// What the renderer's draw list shows of the potion glass, on the real baked
// art: the liquid fills each kind of glass and never shows outside it, and a
// band at its highest keeps both arrows in view under the pouring hands.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

#include "feedback/feedback_layer.hpp"
#include "platform/filestore/memory_store.hpp"
#include "platform/gl/draw_list.hpp"
#include "platform/png/png_file.hpp"
#include "platform/silent/silent_sound.hpp"
#include "platform/silent/sound_lengths.hpp"
#include "runtime/scene_loader.hpp"

namespace qwel::gl {
namespace {

const std::string kAssets = QWEL_TEST_ASSET_DIR;
constexpr Color kProbeTint = 0xff00ff;  // a tint no art of the scene shows

class GlassTest : public ::testing::Test {
 protected:
  GlassTest() : scene(loadSceneFile(kAssets + "/scene.json")) {
    std::string why;
    auto image = png::readPng(kAssets + "/" + scene.atlasImage, &why);
    if (!image) throw std::runtime_error(why);
    atlas = std::move(*image);
  }
  Element& el(const char* path) { return *scene.root->findPath(path); }

  // The stage is the screen (scale 1), so quads are in stage units.
  void build(const Overlay* overlay = nullptr) {
    list.build(*scene.root, Affine{}, DrawSource{static_cast<double>(atlas.width), static_cast<double>(atlas.height), nullptr});
    if (overlay != nullptr) overlay->drawOn(list, Affine{});
  }
  int alphaAt(double u, double v) const {
    const int x = std::clamp(static_cast<int>(u * atlas.width), 0, atlas.width - 1);
    const int y = std::clamp(static_cast<int>(v * atlas.height), 0, atlas.height - 1);
    return atlas.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(atlas.width) + static_cast<std::size_t>(x)) * 4 + 3];
  }
  // The texture point under stage point p in quad q (its first vertex), or nothing when p lies outside it.
  std::optional<std::array<double, 2>> uvIn(std::size_t q, Point p) const {
    const Vertex* v = &list.vertices()[q];
    for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
      const Vertex &a = v[tri[0]], &b = v[tri[1]], &c = v[tri[2]];
      const double d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
      if (std::abs(d) < 1e-9) continue;
      const double wa = ((b.y - c.y) * (p.x - c.x) + (c.x - b.x) * (p.y - c.y)) / d;
      const double wb = ((c.y - a.y) * (p.x - c.x) + (a.x - c.x) * (p.y - c.y)) / d;
      const double wc = 1 - wa - wb;
      if (wa < -1e-6 || wb < -1e-6 || wc < -1e-6) continue;
      return std::array<double, 2>{wa * a.u + wb * b.u + wc * c.u, wa * a.v + wb * b.v + wc * c.v};
    }
    return std::nullopt;
  }
  // The last quad (the one on top) that paints p with its art, and where in the atlas.
  std::optional<std::pair<std::size_t, std::array<double, 2>>> topAt(Point p) const {
    for (std::size_t q = list.vertices().size(); q >= 4;) {
      q -= 4;
      if (list.vertices()[q].mode != 0) continue;
      const auto uv = uvIn(q, p);
      if (uv && alphaAt((*uv)[0], (*uv)[1]) >= 128) return std::make_pair(q, *uv);
    }
    return std::nullopt;
  }
  // Outer half-width of glass pose `pose` at height y on the fill axis: where
  // its drawn outline ends, read from the pose's own raster.
  double outerHalfWidth(int pose, double y) const {
    const Element& glass = *scene.root->findPath("pozione");
    for (const Sprite& s : glass.sprites()) {
      if (s.pose != pose) continue;
      for (double x = s.rect.x + s.rect.w; x > 0; x -= 0.5) {
        if (y < s.rect.y || y >= s.rect.y + s.rect.h) break;
        const double u = (s.uv.x + (x - s.rect.x) / s.rect.w * s.uv.w) / atlas.width;
        const double v = (s.uv.y + (y - s.rect.y) / s.rect.h * s.uv.h) / atlas.height;
        if (alphaAt(u, v) >= 128) return x;
      }
    }
    return 0;
  }

  LoadedScene scene;
  png::Image atlas;
  DrawList list;
};

bool isProbe(const Vertex& v) { return v.a > 0 && v.r == v.a && v.g == 0 && v.b == v.a; }

TEST_F(GlassTest, TheLiquidFillsEachKindOfGlassAndNeverShowsOutsideIt) {
  el("pozione").setVisible(true);
  el("pozione").setX(320);
  el("pozione.liquido").setHeight(500);
  el("pozione.liquido").setTint(kProbeTint);
  el("pozione.effetto._mask").setTint(kProbeTint);
  for (int pose = 1; pose <= 4; ++pose) {
    SCOPED_TRACE("glass kind " + std::to_string(pose));
    el("pozione").showPose(pose);
    for (double level : {60.0, 250.0, 500.0}) {
      el("pozione.effetto").setY(level);
      build();
      const Affine toGlass = el("pozione").worldTransform().inverse();
      // The widest liquid drawn at each of a few heights.
      std::array<double, 5> heights{30, 120, 200, 330, 440}, widest{};
      int tinted = 0;
      for (std::size_t q = 0; q < list.vertices().size(); q += 4) {
        if (!isProbe(list.vertices()[q])) continue;
        ++tinted;
        std::array<Point, 4> c;
        for (std::size_t k = 0; k < 4; ++k)
          c[k] = toGlass.apply({list.vertices()[q + k].x, list.vertices()[q + k].y});
        for (const Point& p : c) {
          ASSERT_LE(std::abs(p.x), outerHalfWidth(pose, p.y) + 0.5) << "liquid outside the glass at height " << p.y;
        }
        // Corners 1 and 2 are the piece's right edge, bottom to top.
        for (std::size_t h = 0; h < heights.size(); ++h) {
          const double y = heights[h];
          const double lo = std::min(c[1].y, c[2].y), hi = std::max(c[1].y, c[2].y);
          if (y < lo || y > hi || hi - lo < 1e-9) continue;
          widest[h] = std::max(widest[h], c[1].x + (c[2].x - c[1].x) * (y - c[1].y) / (c[2].y - c[1].y));
        }
      }
      ASSERT_GT(tinted, 0);
      if (level != 500) continue;
      for (std::size_t h = 0; h < heights.size(); ++h) {
        if (pose == 4 && heights[h] < 170) continue;  // the test tube's rack stands wider than the tube there
        EXPECT_GE(widest[h], outerHalfWidth(pose, heights[h]) - 16)
            << "the liquid leaves the glass's side bare at " << heights[h];
      }
    }
  }
}

TEST_F(GlassTest, BothArrowsOfTheHighestBandShowOverThePouringHands) {
  Clock clock;
  SilentSound sound(clock, soundLengthsIn(kAssets + "/sounds"));
  MemoryStore settings;
  feedback::FeedbackLayer layer(*scene.root, sound, settings, nullptr);
  el("pozione").setVisible(true);
  el("pozione").setX(320);
  // The highest band the game can draw: y up to 462, 49 high.
  Element& band = el("pozione.livello3");
  band.setVisible(true);
  band.setY(461.9);
  band.setHeight(49);
  for (const char* hand : {"manoDX", "manoSX"}) el(hand).showPose(2);
  el("manoDX").setRotation(0);
  el("manoSX").setRotation(180);
  const Sprite& bandArt = band.sprites().front();
  const auto onBandArt = [&](const std::array<double, 2>& uv) {
    const double u = uv[0] * atlas.width, v = uv[1] * atlas.height;
    return u >= bandArt.uv.x && u <= bandArt.uv.x + bandArt.uv.w && v >= bandArt.uv.y && v <= bandArt.uv.y + bandArt.uv.h;
  };
  const Affine bandToStage = band.worldTransform();
  int covered = 0;
  for (double x : {-128.0, 128.0}) {
    for (double y : {4.0, 12.5, 21.0}) {  // along the arrow, in the band's 0..25
      const Point p = bandToStage.apply({x, y});
      build();
      const auto under = topAt(p);
      ASSERT_TRUE(under);
      if (!onBandArt(under->second)) ++covered;
      build(&layer);
      const auto shown = topAt(p);
      ASSERT_TRUE(shown);
      EXPECT_TRUE(onBandArt(shown->second)) << "an arrow is covered at " << p.x << "," << p.y;
    }
  }
  EXPECT_GT(covered, 0) << "the hands no longer reach the band: the case shows nothing";
}

}  // namespace
}  // namespace qwel::gl
