#include "platform/png/png_codec.hpp"

#include <png.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace qwel::png {

namespace {
png_uint_32 formatOf(Channels c) { return c == Channels::Gray ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA; }
}  // namespace

std::optional<Pixels> decode(std::string_view bytes, Channels channels, std::string* why) {
  auto failed = [why](const std::string& reason) -> std::optional<Pixels> {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  };
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return failed(image.message);
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide ||
      static_cast<long long>(image.width) * image.height > kMaxPixels) {
    png_image_free(&image);
    return failed("the picture is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                  " pixels, more than the game reads");
  }
  image.format = formatOf(channels);
  Pixels out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  out.bytes.resize(PNG_IMAGE_SIZE(image));
  // A background for a gray picture read from one with alpha: composed on black.
  const png_color black{0, 0, 0};
  if (png_image_finish_read(&image, channels == Channels::Gray ? &black : nullptr, out.bytes.data(), 0, nullptr) == 0)
    return failed(image.message);
  return out;
}

std::optional<Pixels> readFile(const std::string& path, Channels channels, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (why != nullptr) *why = "cannot open the file";
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return decode(bytes.str(), channels, why);
}

bool writeFile(const std::string& path, int width, int height, Channels channels, const std::uint8_t* bytes) {
  if (width <= 0 || height <= 0 || bytes == nullptr) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = formatOf(channels);
  return png_image_write_to_file(&image, path.c_str(), 0, bytes, 0, nullptr) != 0;
}

}  // namespace qwel::png
