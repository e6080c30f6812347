// The run-time picture decoder (the share picture, the art atlas, the font
// atlas): any bytes either decode into a picture of the size it says, within
// the cap, or give an error message.
#include <string>

#include "fuzz_support.hpp"
#include "platform/gl/image.hpp"
#include "platform/png/png_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qwel::fuzz::check;
  const std::string_view bytes = qwel::fuzz::textOf(data, size);
  for (const auto channels : {qwel::png::Channels::Rgba, qwel::png::Channels::Gray}) {
    std::string why;
    const auto pixels = qwel::png::decode(bytes, channels, &why);
    if (!pixels) {
      check(!why.empty(), "a refused picture without a reason");
      continue;
    }
    check(pixels->width > 0 && pixels->height > 0 && pixels->width <= qwel::png::kMaxSide &&
              pixels->height <= qwel::png::kMaxSide,
          "a picture outside the cap");
    check(pixels->bytes.size() == static_cast<std::size_t>(pixels->width) * static_cast<std::size_t>(pixels->height) *
                                      static_cast<std::size_t>(channels),
          "a picture whose pixels do not fill its size");
  }
  // What the renderer does next with a picture that decoded: premultiply
  // and mipmap it (small ones only, to keep each run short).
  if (auto image = qwel::gl::decodePng(bytes); image && image->width * image->height <= 1 << 16) {
    const qwel::gl::TexturePixels t = qwel::gl::prepareTexture(std::move(*image));
    check(!t.levels.empty() && t.levels.back().rgba.size() >= 4, "a texture without its last level");
  }
  return 0;
}
