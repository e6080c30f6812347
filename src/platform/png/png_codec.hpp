// PNG files read and written at run time, through libpng's simplified API
// (which keeps its error handling to itself: a broken file is an error
// message, never a jump through our frames). Pictures are capped in size
// before any pixel memory is taken, so a small hostile file cannot ask for
// gigabytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qwel::png {

enum class Channels { Gray = 1, Rgba = 4 };

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;  // rows top down, straight alpha, Channels bytes a pixel
};

// The largest picture read: 16384 pixels a side, 64 million pixels in all.
constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// Nothing when the bytes are not a PNG the cap allows; why says which.
std::optional<Pixels> decode(std::string_view bytes, Channels channels, std::string* why = nullptr);
std::optional<Pixels> readFile(const std::string& path, Channels channels, std::string* why = nullptr);

// Writes rows top down; false when the file cannot be written.
bool writeFile(const std::string& path, int width, int height, Channels channels, const std::uint8_t* bytes);

}  // namespace qwel::png
