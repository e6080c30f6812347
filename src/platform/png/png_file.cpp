#include "platform/png/png_file.hpp"

#include <png.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace qwel::png {

namespace {

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes;
};

std::optional<Decoded> decode(std::string_view bytes, png_uint_32 format, std::string* why) {
  auto failed = [why](const std::string& reason) -> std::optional<Decoded> {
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
  image.format = format;
  Decoded out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  out.bytes.resize(PNG_IMAGE_SIZE(image));
  // Without an alpha channel in the output, translucent pixels are composed over black.
  const png_color black{0, 0, 0};
  if (png_image_finish_read(&image, &black, out.bytes.data(), 0, nullptr) == 0) return failed(image.message);
  return out;
}

std::optional<std::string> fileBytes(const std::string& path, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (why != nullptr) *why = "cannot open the file";
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

std::optional<Image> decodePng(std::string_view bytes, std::string* why) {
  std::optional<Decoded> d = decode(bytes, PNG_FORMAT_RGBA, why);
  if (!d) return std::nullopt;
  return Image{d->width, d->height, std::move(d->bytes)};
}

std::optional<GrayImage> decodeGrayPng(std::string_view bytes, std::string* why) {
  std::optional<Decoded> d = decode(bytes, PNG_FORMAT_GRAY, why);
  if (!d) return std::nullopt;
  return GrayImage{d->width, d->height, std::move(d->bytes)};
}

std::optional<Image> readPng(const std::string& path, std::string* why) {
  const auto bytes = fileBytes(path, why);
  return bytes ? decodePng(*bytes, why) : std::nullopt;
}

std::optional<GrayImage> readGrayPng(const std::string& path, std::string* why) {
  const auto bytes = fileBytes(path, why);
  return bytes ? decodeGrayPng(*bytes, why) : std::nullopt;
}

std::optional<std::string> encodePng(const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
    return std::nullopt;
  png_image out;
  std::memset(&out, 0, sizeof out);
  out.version = PNG_IMAGE_VERSION;
  out.width = static_cast<png_uint_32>(image.width);
  out.height = static_cast<png_uint_32>(image.height);
  out.format = PNG_FORMAT_RGBA;
  // The first call measures, the second writes.
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&out, nullptr, &size, 0, image.rgba.data(), 0, nullptr) == 0) return std::nullopt;
  std::string bytes(size, '\0');
  if (png_image_write_to_memory(&out, bytes.data(), &size, 0, image.rgba.data(), 0, nullptr) == 0) return std::nullopt;
  bytes.resize(size);
  return bytes;
}

bool writePng(const std::string& path, const Image& image) {
  const std::optional<std::string> bytes = encodePng(image);
  if (!bytes) return false;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  file.close();
  return static_cast<bool>(file);
}

}  // namespace qwel::png
