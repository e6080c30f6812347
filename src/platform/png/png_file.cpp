#include "platform/png/png_file.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <memory>

namespace qwel::png {

std::optional<Image> readPng(const std::string& path, std::string* why) {
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(path.c_str(), &w, &h, &channels, 4), stbi_image_free);
  if (!pixels) {
    if (why != nullptr) *why = stbi_failure_reason();
    return std::nullopt;
  }
  Image image{w, h, {}};
  image.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  return image;
}

bool writePng(const std::string& path, const Image& image) {
  return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}

}  // namespace qwel::png
