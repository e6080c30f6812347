// Textures prepared off the GL thread: premultiplied, with a box-filtered
// mipmap chain for power-of-two sides.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/gl/image.hpp"
#include "platform/png/png_file.hpp"

namespace qwel::gl {
namespace {

TEST(ImageTest, PreparedTexturesArePremultipliedWithAHalvingChain) {
  // 4 x 2: a half-transparent red column, then opaque white and clear pixels.
  Image img{4, 2, {}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const std::array<std::uint8_t, 4> px = x == 0   ? std::array<std::uint8_t, 4>{255, 0, 0, 128}
                                             : x == 1 ? std::array<std::uint8_t, 4>{255, 255, 255, 255}
                                                      : std::array<std::uint8_t, 4>{0, 0, 0, 0};
      img.rgba.insert(img.rgba.end(), px.begin(), px.end());
    }
  const TexturePixels t = prepareTexture(img);
  ASSERT_EQ(t.levels.size(), 3u);
  EXPECT_EQ(t.levels[1].width, 2);
  EXPECT_EQ(t.levels[1].height, 1);
  EXPECT_EQ(t.levels[2].width, 1);
  EXPECT_EQ(t.levels[2].height, 1);
  // Premultiplied: the red at half opacity is stored as 128, not 255.
  EXPECT_EQ(t.levels[0].rgba[0], 128);
  EXPECT_EQ(t.levels[0].rgba[3], 128);
  // The first texel of level 1 averages the red and white columns, premultiplied:
  // (128 + 255) / 2 red, 255 / 2 green and blue, (128 + 255) / 2 alpha.
  const std::vector<std::uint8_t> first(t.levels[1].rgba.begin(), t.levels[1].rgba.begin() + 4);
  EXPECT_EQ(first, (std::vector<std::uint8_t>{192, 128, 128, 192}));
  EXPECT_EQ(t.levels[1].rgba[7], 0);  // the clear half stays clear

  const TexturePixels odd = prepareTexture(Image{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 255)});
  EXPECT_EQ(odd.levels.size(), 1u);  // no chain for a side that is not a power of two
}

std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    c ^= static_cast<unsigned char>(byte);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

std::string bigEndian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG signature, a well-formed header chunk and an empty data chunk.
std::string headerOnly(std::uint32_t width, std::uint32_t height) {
  const std::string body = "IHDR" + bigEndian(width) + bigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + body + bigEndian(crc32(body)) + bigEndian(0) + "IDAT" +
         bigEndian(crc32("IDAT"));
}

TEST(ImageTest, PngsReadBackAsWrittenAndBrokenOnesGiveAReason) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("qwel-image-" + std::to_string(::getpid()) + ".png")).string();
  Image image{3, 2, {}};
  for (std::uint8_t v = 0; v < 24; ++v) image.rgba.push_back(static_cast<std::uint8_t>(v * 10));
  ASSERT_TRUE(png::writePng(file, image));
  const auto back = png::readPng(file);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->rgba, image.rgba);
  // As one gray channel (the font atlas): an opaque grey pixel keeps its value.
  ASSERT_TRUE(png::writePng(file, Image{1, 1, {90, 90, 90, 255}}));
  const auto gray = png::readGrayPng(file);
  ASSERT_TRUE(gray.has_value());
  EXPECT_EQ(gray->gray, (std::vector<std::uint8_t>{90}));
  EXPECT_FALSE(png::writePng(file, Image{2, 2, {1, 2, 3}})) << "pixels that do not fill the size";
  std::filesystem::remove(file);

  struct Case {
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"", ""},
      {"not a picture", ""},
      {headerOnly(4, 4), ""},  // no pixel data
      // A header that asks for 40 GB is refused before any memory is taken.
      {headerOnly(100000, 100000), "more than the game reads"},
      {headerOnly(16384, 16384 / 4 * 4 + 4), "more than the game reads"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(png::decodePng(c.bytes, &why).has_value()) << c.bytes.size();
    EXPECT_FALSE(why.empty());
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  std::string why;
  EXPECT_FALSE(png::readPng("/nonexistent.png", &why).has_value());
  EXPECT_EQ(why, "cannot open the file");
}

}  // namespace
}  // namespace qwel::gl
