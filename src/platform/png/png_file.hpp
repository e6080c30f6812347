// RGBA images read from and written to PNG files (stb_image, stb_image_write).
// A codec shared by the backends that meet PNG files: the renderer's atlas,
// the picture loader, screenshots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qwel::png {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top down
};

// Nothing when the file is missing or not an image; why says which.
std::optional<Image> readPng(const std::string& path, std::string* why = nullptr);
// Writes rows top down; false when the file cannot be written.
bool writePng(const std::string& path, const Image& image);

}  // namespace qwel::png
