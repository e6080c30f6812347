// The run-time picture decoder (the share picture, screenshots read back):
// any bytes either decode into a picture of the size it says, within
// the cap, or give an error message.
#include <string>

#include "fuzz_support.hpp"
#include "platform/png/png_file.hpp"

namespace {

void checkSize(int width, int height, std::size_t bytes, std::size_t channels) {
  using qwel::fuzz::check;
  check(width > 0 && height > 0 && width <= qwel::png::kMaxSide && height <= qwel::png::kMaxSide,
        "a picture outside the cap");
  check(bytes == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels,
        "a picture whose pixels do not fill its size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qwel::fuzz::check;
  const std::string_view bytes = qwel::fuzz::textOf(data, size);
  std::string why;
  if (const auto gray = qwel::png::decodeGrayPng(bytes, &why))
    checkSize(gray->width, gray->height, gray->gray.size(), 1);
  else
    check(!why.empty(), "a refused picture without a reason");
  why.clear();
  if (const auto image = qwel::png::decodePng(bytes, &why))
    checkSize(image->width, image->height, image->rgba.size(), 4);
  else
    check(!why.empty(), "a refused picture without a reason");
  return 0;
}
