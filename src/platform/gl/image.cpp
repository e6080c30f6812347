/*
 * Turns straight-alpha RGBA pixels into the levels of a texture: prepareTexture() premultiplies
 * first and then halves level by level, so the averages weigh each colour by its alpha and clear
 * pixels do not bleed theirs into the edges.
 */
#include "platform/gl/image.hpp"

#include <algorithm>
#include <memory>

namespace qwel::gl {

void premultiply(Image& image) {
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    // Adding 127 before the division rounds to the nearest value: colour 201 at alpha 128 gives
    // (25728 + 127) / 255 = 101, where plain division would give 100.
    const unsigned a = image.rgba[i + 3];
    for (std::size_t c = 0; c < 3; ++c)
      image.rgba[i + c] = static_cast<std::uint8_t>((image.rgba[i + c] * a + 127) / 255);
  }
}

namespace {
bool powerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

Image halve(const Image& a) {
  Image b{std::max(1, a.width / 2), std::max(1, a.height / 2), {}};
  b.rgba.resize(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height) * 4);
  // A side already 1 long is read once instead of past its end: a 4 x 1 image is averaged in
  // blocks of 2 x 1 and becomes 2 x 1.
  const int sx = a.width > 1 ? 2 : 1, sy = a.height > 1 ? 2 : 1;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      for (std::size_t c = 0; c < 4; ++c) {
        unsigned sum = 0;
        for (int dy = 0; dy < sy; ++dy)
          for (int dx = 0; dx < sx; ++dx)
            sum += a.rgba[(static_cast<std::size_t>(y * sy + dy) * static_cast<std::size_t>(a.width) +
                           static_cast<std::size_t>(x * sx + dx)) * 4 + c];
        const unsigned n = static_cast<unsigned>(sx * sy);
        b.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) + static_cast<std::size_t>(x)) * 4 + c] =
            static_cast<std::uint8_t>((sum + n / 2) / n);
      }
  return b;
}
}  // namespace

TexturePixels prepareTexture(Image straight) {
  premultiply(straight);
  TexturePixels t;
  const bool chain = powerOfTwo(straight.width) && powerOfTwo(straight.height);
  t.levels.push_back(std::move(straight));
  while (chain && (t.levels.back().width > 1 || t.levels.back().height > 1)) t.levels.push_back(halve(t.levels.back()));
  return t;
}

}  // namespace qwel::gl
