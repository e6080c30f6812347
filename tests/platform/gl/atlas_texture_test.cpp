// The atlas textures: baked premultiplied with their whole mip chain, written
// compressed, read back level by level; the size class chosen for a screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>
#include <zstd.h>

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
  std::filesystem::path file_ = std::filesystem::path(::testing::TempDir()) /
                                ("qwel-atlas-test-" + std::to_string(::getpid()) + ".tex");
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

// A level larger than a band is written as several frames of whole rows and
// read back one band at a time, top down, into one reused buffer.
TEST_F(AtlasFileTest, ALargeLevelIsReadABandOfWholeRowsAtATime) {
  const int w = 1024, h = 600;  // 2.4 MB: more than two bands
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  const bake::MipLevel level{w, h, rgba};
  bake::writeTextureFile(file_, std::span(&level, 1));
  const AtlasTexture t = readAtlasTexture(file_.string(), 1);
  ASSERT_EQ(t.levels.size(), 1u);

  std::vector<std::uint8_t> buffer, joined;
  std::vector<std::pair<int, int>> bands;
  forEachBand(t, 0, buffer, [&](int firstRow, int rows, const std::uint8_t* pixels) {
    bands.emplace_back(firstRow, rows);
    joined.insert(joined.end(), pixels, pixels + static_cast<std::size_t>(rows) * w * 4);
  });
  ASSERT_GE(bands.size(), 3u);
  int next = 0;
  for (const auto& [first, rows] : bands) {
    EXPECT_EQ(first, next);
    next += rows;
  }
  EXPECT_EQ(next, h);
  EXPECT_LT(buffer.size(), rgba.size() / 2);  // never the whole level at once
  EXPECT_EQ(joined, rgba);
  std::vector<std::uint8_t> whole;
  decompressLevel(t, 0, whole);
  EXPECT_EQ(whole, rgba);
}

// A level's frames must be whole rows that together fill it.
TEST_F(AtlasFileTest, BandsThatAreNotWholeRowsOrDoNotFillTheLevelAreRefused) {
  const std::size_t row = 4 * 4;  // a 4 x 3 level
  auto frame = [](std::size_t bytes) {
    const std::vector<char> pixels(bytes, 7);
    std::string out(ZSTD_compressBound(bytes), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), pixels.data(), bytes, 1));
    return out;
  };
  auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  struct Case {
    const char* what;
    std::string frames;
    bool ok;
  };
  const Case cases[] = {
      {"three rows in two bands", frame(2 * row) + frame(row), true},
      {"a band of half a row", frame(row / 2) + frame(2 * row + row / 2), false},
      {"two rows of three", frame(2 * row), false},
      {"four rows of three", frame(2 * row) + frame(2 * row), false},
      {"bytes after the last band", frame(3 * row) + "junk", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(file_, std::ios::binary | std::ios::trunc)
        << "QWELTEX1" << u32(1) << u32(4) << u32(3) << u32(static_cast<std::uint32_t>(c.frames.size())) << c.frames;
    const AtlasTexture t = readAtlasTexture(file_.string(), 1);
    std::vector<std::uint8_t> pixels;
    if (c.ok) {
      decompressLevel(t, 0, pixels);
      EXPECT_EQ(pixels, std::vector<std::uint8_t>(3 * row, 7));
    } else {
      EXPECT_THROW(decompressLevel(t, 0, pixels), std::runtime_error);
    }
  }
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
