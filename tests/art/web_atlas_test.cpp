// The page's atlas is lossy (colour) and carries only its largest level, in bands, the
// smaller ones made by the GPU's box filter. Against the baked lossless chain:
// the decoded art and a phone's frame drawn with it stay within 2/255 (mean).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <cmath>
#include <cstdint>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gl/atlas_texture.hpp"
#include "platform/gl/draw_list.hpp"
#include "runtime/scene_loader.hpp"
#include "runtime/stage_fit.hpp"
#include "bands.hpp"
#include "resample.hpp"
#include "web_classes.hpp"
#include "webp_level.hpp"

namespace qwel {
namespace {

const std::string kAssets = QWEL_ASSET_DIR;
constexpr double kMaxMeanError = 2.0 / 255;
// The pictures compared, and the scale of each against the 2x level 0's:
// the level, the level below it and the web's classes.
struct Compared {
  std::string name;
  double scale;
};
std::vector<Compared> pictures() {
  std::vector<Compared> list{{"2x level 0", 1}, {"2x level 1 (the GPU's)", 0.5}};
  for (const double scale : tools::kWebClassScales) {
    std::ostringstream name;
    name << scale << "x level 0";
    list.push_back({name.str(), scale / 2});
  }
  return list;
}
const std::vector<Compared> kPictures = pictures();

struct Level {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // premultiplied
};

// One box-filter halving of a premultiplied level, as the GPU makes the chain
// (an odd last column or row is folded into its neighbour's average).
Level halve(const Level& l) {
  Level h{std::max(1, l.width / 2), std::max(1, l.height / 2), {}};
  h.rgba.resize(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height) * 4);
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x)
      for (int c = 0; c < 4; ++c) {
        unsigned sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            const int sx = std::min(l.width - 1, 2 * x + dx), sy = std::min(l.height - 1, 2 * y + dy);
            sum += l.rgba[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(l.width) + static_cast<std::size_t>(sx)) * 4 + static_cast<std::size_t>(c)];
          }
        h.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(h.width) + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>((sum + 2) / 4);
      }
  return h;
}

// Level 0 as the page gets it: in bands, each encoded and decoded on its
// own, one under the other. Nothing when a band fails or they leave a gap.
std::optional<Level> asThePageGetsIt(const Level& lossless) {
  Level top{lossless.width, 0, {}};
  for (const tools::Band& band : tools::cutBands({lossless.width, lossless.height, lossless.rgba})) {
    if (band.y != top.height) return std::nullopt;
    const auto webp = tools::encodeWebAtlasLevel(band.picture.rgba, band.picture.width, band.picture.height);
    if (!webp) return std::nullopt;
    int w = 0, h = 0;
    auto rgba = tools::decodeWebAtlasLevel(*webp, w, h);
    if (!rgba || w != top.width) return std::nullopt;
    top.height += h;
    top.rgba.insert(top.rgba.end(), rgba->begin(), rgba->end());
  }
  return top;
}

// The scene's first frame drawn on the CPU: every art quad sampled bilinearly
// from `level` and blended premultiplied over black, as the renderer does.
std::vector<float> drawFrame(const LoadedScene& scene, const Level& level, double unitsPerTexelAtLevel, int width, int height) {
  gl::DrawList list;
  const StageFit fit = StageFit::forScreen(width, height);
  list.build(*scene.root, fit.stageToScreen(),
             gl::DrawSource{level.width * unitsPerTexelAtLevel, level.height * unitsPerTexelAtLevel, nullptr});
  std::vector<float> frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0.0f);
  auto texel = [&](int x, int y, int c) {
    x = std::clamp(x, 0, level.width - 1);
    y = std::clamp(y, 0, level.height - 1);
    return level.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(level.width) + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(c)] / 255.0;
  };
  const auto& v = list.vertices();
  for (std::size_t q = 0; q + 3 < v.size(); q += 4) {
    if (v[q].mode != 0) continue;
    float x0 = v[q].x, x1 = v[q].x, y0 = v[q].y, y1 = v[q].y;
    for (std::size_t i = 1; i < 4; ++i) {
      x0 = std::min(x0, v[q + i].x), x1 = std::max(x1, v[q + i].x);
      y0 = std::min(y0, v[q + i].y), y1 = std::max(y1, v[q + i].y);
    }
    for (int py = std::max(0, static_cast<int>(y0)); py < std::min(height, static_cast<int>(std::ceil(y1))); ++py)
      for (int px = std::max(0, static_cast<int>(x0)); px < std::min(width, static_cast<int>(std::ceil(x1))); ++px) {
        const double cx = px + 0.5, cy = py + 0.5;
        for (const auto& tri : {std::array<std::size_t, 3>{0, 1, 2}, std::array<std::size_t, 3>{0, 2, 3}}) {
          const gl::Vertex &a = v[q + tri[0]], &b = v[q + tri[1]], &c = v[q + tri[2]];
          const double d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
          if (std::abs(d) < 1e-9) continue;
          const double wa = ((b.y - c.y) * (cx - c.x) + (c.x - b.x) * (cy - c.y)) / d;
          const double wb = ((c.y - a.y) * (cx - c.x) + (a.x - c.x) * (cy - c.y)) / d;
          const double wc = 1 - wa - wb;
          if (wa < 0 || wb < 0 || wc < 0) continue;
          const double u = (wa * a.u + wb * b.u + wc * c.u) * level.width - 0.5;
          const double t = (wa * a.v + wb * b.v + wc * c.v) * level.height - 0.5;
          const int ix = static_cast<int>(std::floor(u)), iy = static_cast<int>(std::floor(t));
          const double fx = u - ix, fy = t - iy;
          double s[4];
          for (int ch = 0; ch < 4; ++ch)
            s[ch] = (texel(ix, iy, ch) * (1 - fx) + texel(ix + 1, iy, ch) * fx) * (1 - fy) +
                    (texel(ix, iy + 1, ch) * (1 - fx) + texel(ix + 1, iy + 1, ch) * fx) * fy;
          const double tint[4] = {a.r / 255.0, a.g / 255.0, a.b / 255.0, a.a / 255.0};
          float* out = &frame[(static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)) * 3];
          const double alpha = s[3] * tint[3];
          for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<float>(s[ch] * tint[ch] + out[ch] * (1 - alpha));
          break;
        }
      }
  }
  return frame;
}

class WebAtlasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scene_ = new LoadedScene(loadSceneFile(kAssets + "/scene.json"));
    const AtlasTextureClass& largest = scene_->atlasTextures.back();
    unitsPerTexel_ = scene_->pixelScale / largest.scale;
    const gl::AtlasTexture baked = gl::readAtlasTexture(kAssets + "/" + largest.file, unitsPerTexel_);
    baked_ = new std::vector<Level>();
    for (std::size_t i = 0; i < 2; ++i) {
      Level l{baked.levels.at(i).width, baked.levels.at(i).height, {}};
      gl::decompressLevel(baked, i, l.rgba);
      baked_->push_back(std::move(l));
    }
    // The web's classes between 1x and 2x, scaled from the lossless 2x level as the tool does.
    for (std::size_t i = 2; i < kPictures.size(); ++i) {
      const tools::Picture small =
          tools::scaleDown({baked_->front().width, baked_->front().height, baked_->front().rgba}, kPictures[i].scale);
      baked_->push_back({small.width, small.height, small.rgba});
    }
    // Encoded at once, as the tool does: at full effort each takes a minute.
    std::vector<std::future<std::optional<Level>>> encodings;
    for (std::size_t i = 0; i < baked_->size(); ++i) {
      if (i == 1) continue;
      encodings.push_back(std::async(std::launch::async, [&l = (*baked_)[i]] { return asThePageGetsIt(l); }));
    }
    web_ = new std::vector<Level>();
    for (auto& encoding : encodings) {
      auto top = encoding.get();
      ASSERT_TRUE(top) << "a band would not encode or decode, or the bands do not make up the level";
      web_->push_back(std::move(*top));
    }
    // level 1 as the GPU makes it from the decoded level 0, between the two.
    web_->insert(web_->begin() + 1, halve(web_->front()));
  }
  static void TearDownTestSuite() {
    delete scene_;
    delete baked_;
    delete web_;
  }
  static LoadedScene* scene_;
  static std::vector<Level>* baked_;
  static std::vector<Level>* web_;
  static double unitsPerTexel_;
};
LoadedScene* WebAtlasTest::scene_ = nullptr;
std::vector<Level>* WebAtlasTest::baked_ = nullptr;
std::vector<Level>* WebAtlasTest::web_ = nullptr;
double WebAtlasTest::unitsPerTexel_ = 1;

// Scaling by 0.625: 8 texels become 5, each the mean of the 1.6 it covers;
// a flat picture stays flat, and one column's coverage is shared between the
// two new columns it falls in by the part of it each covers.
TEST(ScaleDownTest, EachTexelIsTheAreaMeanOfWhatItCovers) {
  const tools::Picture flat{8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 200)};
  const tools::Picture f = tools::scaleDown(flat, 0.625);
  EXPECT_EQ(f.width, 5);
  EXPECT_EQ(f.height, 5);
  EXPECT_TRUE(std::all_of(f.rgba.begin(), f.rgba.end(), [](std::uint8_t b) { return b == 200; }));
  tools::Picture column{8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 0)};
  for (std::size_t y = 0; y < 8; ++y) column.rgba[(y * 8 + 1) * 4 + 3] = 255;  // source column 1: 1..2
  const tools::Picture c = tools::scaleDown(column, 0.625);
  for (std::size_t y = 0; y < 5; ++y) {
    EXPECT_EQ(c.rgba[(y * 5 + 0) * 4 + 3], 96);  // new column 0 covers 0..1.6: 0.6 of it
    EXPECT_EQ(c.rgba[(y * 5 + 1) * 4 + 3], 64);  // new column 1 covers 1.6..3.2: 0.4 of it
    EXPECT_EQ(c.rgba[(y * 5 + 2) * 4 + 3], 0);
  }
  EXPECT_THROW(tools::scaleDown(flat, 0.4), std::invalid_argument);
}

// Level 0 as decoded, level 1 as the GPU makes it from there, and the web's
// classes as decoded, each against its lossless picture.
TEST_F(WebAtlasTest, TheDecodedArtStaysCloseOverEveryCoveredTexel) {
  for (std::size_t i = 0; i < kPictures.size(); ++i) {
    SCOPED_TRACE(kPictures[i].name);
    const Level &want = (*baked_)[i], &got = (*web_)[i];
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    double error = 0;
    std::size_t covered = 0;
    for (std::size_t p = 0; p < want.rgba.size(); p += 4) {
      if (want.rgba[p + 3] == 0) continue;
      ++covered;
      for (std::size_t c = 0; c < 4; ++c) error += std::abs(got.rgba[p + c] - want.rgba[p + c]);
    }
    ASSERT_GT(covered, want.rgba.size() / 40);
    const double mean = error / static_cast<double>(covered * 4) / 255;
    std::printf("%s: mean error %.3f/255 over %zu covered texels\n", kPictures[i].name.c_str(), mean * 255, covered);
    EXPECT_LE(mean, kMaxMeanError);
  }
}

// A 360 x 640 phone at twice its points (stage scale 1.125): drawn from the
// 2x atlas's level 0 and level 1 (the GPU's chain lies between them), from
// the 1.125x class the page loads there and from the 1.25x class.
TEST_F(WebAtlasTest, APhonesFrameDrawnWithItStaysCloseToTheLosslessFrame) {
  for (std::size_t i = 0; i < kPictures.size(); ++i) {
    SCOPED_TRACE(kPictures[i].name);
    const double units = unitsPerTexel_ / kPictures[i].scale;
    const auto want = drawFrame(*scene_, (*baked_)[i], units, 720, 1280);
    const auto got = drawFrame(*scene_, (*web_)[i], units, 720, 1280);
    double error = 0, lit = 0;
    for (std::size_t p = 0; p < want.size(); ++p) {
      error += std::abs(static_cast<double>(got[p]) - want[p]);
      lit += want[p];
    }
    ASSERT_GT(lit / static_cast<double>(want.size()), 0.05) << "the frame shows the art";
    const double mean = error / static_cast<double>(want.size());
    std::printf("frame from %s: mean error %.3f/255\n", kPictures[i].name.c_str(), mean * 255);
    EXPECT_LE(mean, kMaxMeanError);
  }
}

}  // namespace
}  // namespace qwel
