// The art atlas's texture file as the window reads it: any bytes either read
// into levels that lie inside the file, each decompressing to its size or
// refused with an error, or are refused as a whole with a message naming
// the file.
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/gl/atlas_texture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qwel::fuzz::check;
  static const qwel::fuzz::Scratch scratch;
  const std::string file = scratch.write("atlas.tex", qwel::fuzz::textOf(data, size)).string();
  qwel::gl::AtlasTexture texture;
  try {
    texture = qwel::gl::readAtlasTexture(file, 1);
  } catch (const std::runtime_error& e) {
    check(std::string_view(e.what()).starts_with(file + ": "), "an error that does not name the file");
    return 0;
  }
  check(!texture.levels.empty(), "a texture without levels");
  std::vector<std::uint8_t> pixels;
  for (std::size_t i = 0; i < texture.levels.size(); ++i) {
    const auto& level = texture.levels[i];
    check(level.offset + level.size <= texture.bytes.size(), "a level outside the file");
    try {
      qwel::gl::decompressLevel(texture, i, pixels);
      check(pixels.size() == static_cast<std::size_t>(level.width) * static_cast<std::size_t>(level.height) * 4,
            "a level that does not fill its size");
    } catch (const std::runtime_error&) {
    }
  }
  return 0;
}
