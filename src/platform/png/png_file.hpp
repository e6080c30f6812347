// PNG files read and written at run time (the renderer's atlas, the font
// atlas, the picture loader, screenshots, the local share picture), through
// Debian's libpng and its simplified API, which keeps its error handling to
// itself: a broken file is an error message, never a jump through our
// frames. A picture is capped in size before any pixel memory is taken, so
// a small hostile file cannot ask for gigabytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qwel::png {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top down
};

// One channel a pixel (the font atlas's distance field).
struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> gray;  // rows top down
};

// The largest picture read: 16384 pixels a side, 64 million pixels in all.
constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// Nothing when the file is missing or not a PNG the cap allows; why says which.
std::optional<Image> readPng(const std::string& path, std::string* why = nullptr);
std::optional<Image> decodePng(std::string_view bytes, std::string* why = nullptr);
// A colour picture is read as its luminance, a translucent one as if over black.
std::optional<GrayImage> readGrayPng(const std::string& path, std::string* why = nullptr);
std::optional<GrayImage> decodeGrayPng(std::string_view bytes, std::string* why = nullptr);

// The PNG file's bytes for image; nothing when its pixels do not fill its size.
std::optional<std::string> encodePng(const Image& image);
// The same picture as a PNG of stored (uncompressed) deflate blocks: what the
// web build, which has no libpng, encodes with (the browser decodes).
std::optional<std::string> encodeStoredPng(const Image& image);
// Writes rows top down, the file in one write once it is encoded (so that it
// is never seen half made for long); false when it cannot be written or the
// pixels do not fill the size.
bool writePng(const std::string& path, const Image& image);

}  // namespace qwel::png
