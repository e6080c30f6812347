// The atlas textures: baked premultiplied with their whole mip chain, written
// compressed, read back level by level; the size class chosen for a screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gl/atlas_texture.hpp"
#include "texture_file.hpp"

namespace qwel::gl {
namespace {

std::vector<std::uint8_t> image4x2() {
  // A half-transparent red column, then opaque white and two clear columns.
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const std::array<std::uint8_t, 4> px = x == 0   ? std::array<std::uint8_t, 4>{255, 0, 0, 128}
                                             : x == 1 ? std::array<std::uint8_t, 4>{255, 255, 255, 255}
                                                      : std::array<std::uint8_t, 4>{0, 0, 0, 0};
      rgba.insert(rgba.end(), px.begin(), px.end());
    }
  return rgba;
}

TEST(AtlasTextureTest, TheChainIsPremultipliedAndHalvesAsGlSizesItsLevels) {
  const auto chain = bake::mipChain(4, 2, image4x2());
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[1].width, 2);
  EXPECT_EQ(chain[1].height, 1);
  EXPECT_EQ(chain[2].width, 1);
  EXPECT_EQ(chain[2].height, 1);
  // Premultiplied: the red at half opacity is stored as 128, not 255.
  EXPECT_EQ(chain[0].rgba[0], 128);
  EXPECT_EQ(chain[0].rgba[3], 128);
  // Level 1's first texel averages the red and white columns, premultiplied.
  EXPECT_EQ(std::vector<std::uint8_t>(chain[1].rgba.begin(), chain[1].rgba.begin() + 4),
            (std::vector<std::uint8_t>{192, 128, 128, 192}));
  EXPECT_EQ(chain[1].rgba[7], 0);  // the clear half stays clear

  // Sides that are not powers of two round down, as GL sizes the levels of
  // such a texture: 6 x 5 -> 3 x 2 -> 1 x 1.
  const auto odd = bake::mipChain(6, 5, std::vector<std::uint8_t>(6 * 5 * 4, 255));
  ASSERT_EQ(odd.size(), 3u);
  EXPECT_EQ(odd[1].width, 3);
  EXPECT_EQ(odd[1].height, 2);
  EXPECT_EQ(odd[2].width, 1);
  EXPECT_EQ(odd[2].height, 1);
  EXPECT_EQ(odd[2].rgba, (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

class AtlasFileTest : public ::testing::Test {
 protected:
  std::filesystem::path file_ = std::filesystem::path(::testing::TempDir()) / "qwel-atlas-test.tex";
  void TearDown() override { std::filesystem::remove(file_); }
};

TEST_F(AtlasFileTest, EveryLevelReadsBackAsWritten) {
  const auto chain = bake::mipChain(4, 2, image4x2());
  // The smaller class starts at the second level.
  bake::writeTextureFile(file_, std::span(chain).subspan(1));
  const AtlasTexture t = readAtlasTexture(file_.string(), 2);
  ASSERT_EQ(t.levels.size(), 2u);
  EXPECT_EQ(t.unitsPerTexel, 2);
  std::vector<std::uint8_t> pixels;
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(t.levels[i].width, chain[i + 1].width);
    EXPECT_EQ(t.levels[i].height, chain[i + 1].height);
    decompressLevel(t, i, pixels);
    EXPECT_EQ(pixels, chain[i + 1].rgba) << "level " << i;
  }
}

TEST_F(AtlasFileTest, ABrokenFileIsNamedInTheError) {
  const auto chain = bake::mipChain(4, 2, image4x2());
  bake::writeTextureFile(file_, chain);
  std::ifstream in(file_, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string whole = read.str();
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"not a texture", "PNG\r\n" + whole.substr(6)},
      {"cut inside the level table", whole.substr(0, 20)},
      {"cut inside the last level", whole.substr(0, whole.size() - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << c.bytes;
    try {
      readAtlasTexture(file_.string(), 1);
      ADD_FAILURE() << "read without complaint";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(file_.string()), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(readAtlasTexture((file_.string() + ".missing"), 1), std::runtime_error);

  // A level whose bytes are damaged fails when it is decompressed.
  std::string damaged = whole;
  damaged[damaged.size() - 3] ^= 0x55;
  damaged[12 + 3 * 12 + 4] ^= 0x55;  // inside the first level's frame
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << damaged;
  const AtlasTexture t = readAtlasTexture(file_.string(), 1);
  std::vector<std::uint8_t> pixels;
  EXPECT_THROW(decompressLevel(t, 0, pixels), std::runtime_error);
}

TEST(AtlasClassTest, TheSmallestClassWithATexelPerPixelIsLoaded) {
  LoadedScene scene;
  scene.atlasTextures = {{"atlas-1x.tex", 1}, {"atlas-2x.tex", 2}};
  struct Case {
    double pxPerUnit;
    const char* file;
  };
  const Case cases[] = {
      {0.84375, "atlas-1x.tex"},  // 540 x 810
      {1.0, "atlas-1x.tex"},      // 640 x 960
      {1.125, "atlas-2x.tex"},    // 1080p fullscreen
      {1.6875, "atlas-2x.tex"},   // 1080 x 1620
      {3.0, "atlas-2x.tex"},      // past the largest: the largest
  };
  for (const Case& c : cases) EXPECT_EQ(atlasClassFor(scene, c.pxPerUnit).file, c.file) << c.pxPerUnit;
  EXPECT_THROW(atlasClassFor(LoadedScene{}, 1), std::runtime_error);
}

}  // namespace
}  // namespace qwel::gl
