// RGBA images made ready for a texture.
#pragma once

#include <vector>

#include "platform/png/png_file.hpp"

namespace qwel::gl {

using png::Image;

// Straight to premultiplied alpha, in place.
void premultiply(Image& image);

// An image ready for a texture: premultiplied, with its mipmap chain (each
// level half the one before, by a 2 x 2 box filter, down to 1 x 1) when both
// sides are powers of two. Plain CPU work, so it can run off the GL thread.
struct TexturePixels {
  std::vector<Image> levels;  // levels[0] is the image itself
};
TexturePixels prepareTexture(Image straight);

}  // namespace qwel::gl
