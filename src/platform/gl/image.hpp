// RGBA images read from and written to PNG files (libpng, through png/).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qwel::gl {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top down
};

// Nothing when the file is missing or not an image; why says which.
std::optional<Image> readPng(const std::string& path, std::string* why = nullptr);
std::optional<Image> decodePng(std::string_view bytes, std::string* why = nullptr);
// Writes rows top down; false when the file cannot be written.
bool writePng(const std::string& path, const Image& image);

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
