// PNG files as the game reads and writes them at run time: what is written
// reads back, and a broken or oversized file gives a reason, not a crash or
// an allocation it asked for.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/png/png_file.hpp"

namespace qwel::png {
namespace {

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

TEST(PngFile, PngsReadBackAsWrittenAndBrokenOnesGiveAReason) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("qwel-image-" + std::to_string(::getpid()) + ".png")).string();
  Image image{3, 2, {}};
  for (std::uint8_t v = 0; v < 24; ++v) image.rgba.push_back(static_cast<std::uint8_t>(v * 10));
  ASSERT_TRUE(writePng(file, image));
  const auto back = readPng(file);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->rgba, image.rgba);
  // As one gray channel (the font atlas): an opaque grey pixel keeps its value.
  ASSERT_TRUE(writePng(file, Image{1, 1, {90, 90, 90, 255}}));
  const auto gray = readGrayPng(file);
  ASSERT_TRUE(gray.has_value());
  EXPECT_EQ(gray->gray, (std::vector<std::uint8_t>{90}));
  EXPECT_FALSE(writePng(file, Image{2, 2, {1, 2, 3}})) << "pixels that do not fill the size";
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
    EXPECT_FALSE(decodePng(c.bytes, &why).has_value()) << c.bytes.size();
    EXPECT_FALSE(why.empty());
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  std::string why;
  EXPECT_FALSE(readPng("/nonexistent.png", &why).has_value());
  EXPECT_EQ(why, "cannot open the file");
}

// The web build's writer: libpng reads what it writes, pixel for pixel, over
// more than one stored block, and it refuses what the cap refuses.
TEST(PngFile, StoredPngsReadBackThroughLibpng) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{300, 200}}) {
    Image image{w, h, {}};
    for (int i = 0; i < w * h * 4; ++i) image.rgba.push_back(static_cast<std::uint8_t>((i * 37 + i / 7) & 0xFF));
    const auto bytes = encodeStoredPng(image);
    ASSERT_TRUE(bytes) << w << "x" << h;
    std::string why;
    const auto back = decodePng(*bytes, &why);
    ASSERT_TRUE(back) << w << "x" << h << ": " << why;
    EXPECT_EQ(back->width, w);
    EXPECT_EQ(back->height, h);
    EXPECT_EQ(back->rgba, image.rgba) << w << "x" << h;
  }
  EXPECT_FALSE(encodeStoredPng(Image{2, 2, std::vector<std::uint8_t>(15)}));
  EXPECT_FALSE(encodeStoredPng(Image{kMaxSide + 1, 1, std::vector<std::uint8_t>(std::size_t{kMaxSide + 1} * 4)}));
}

}  // namespace
}  // namespace qwel::png
