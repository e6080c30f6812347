// Textures prepared off the GL thread: premultiplied, with a box-filtered
// mipmap chain for power-of-two sides.
#include <gtest/gtest.h>

#include "platform/gl/image.hpp"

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

}  // namespace
}  // namespace qwel::gl
