// 24-bit RGB colours (0xRRGGBB) and their channel arithmetic.
#pragma once

#include <cstdint>

namespace qwel {

using Color = std::uint32_t;

constexpr Color kWhite = 0xFFFFFF;
constexpr Color kBlack = 0x000000;

constexpr int redOf(Color c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr int greenOf(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blueOf(Color c) { return static_cast<int>(c & 0xFF); }
constexpr Color rgb(int r, int g, int b) {
  return (static_cast<Color>(r & 0xFF) << 16) | (static_cast<Color>(g & 0xFF) << 8) | static_cast<Color>(b & 0xFF);
}

// Channel-wise interpolation; f may leave [0, 1] (overshooting eases), so the
// channels are clamped to a byte.
Color lerpColor(Color from, Color to, double f);

}  // namespace qwel
