#include "platform/gl/atlas_texture.hpp"

#ifndef __EMSCRIPTEN__
#include <zstd.h>
#endif

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qwel::gl {

namespace {
constexpr char kMagic[8] = {'Q', 'W', 'E', 'L', 'T', 'E', 'X', '1'};
constexpr std::size_t kMaxLevels = 16;
constexpr int kMaxSide = 16384;

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
}  // namespace

AtlasTexture readAtlasTexture(const std::string& path, double unitsPerTexel) {
  auto fail = [&](const std::string& why) { return std::runtime_error(path + ": " + why); };
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw fail("cannot open the atlas texture");
  AtlasTexture t;
  t.unitsPerTexel = unitsPerTexel;
  t.bytes.resize(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(t.bytes.data()), static_cast<std::streamsize>(t.bytes.size())))
    throw fail("cannot read the atlas texture");
  const auto& b = t.bytes;
  if (b.size() < 12 || !std::equal(std::begin(kMagic), std::end(kMagic), b.begin()))
    throw fail("not an atlas texture");
  const std::uint32_t count = u32At(b, 8);
  const std::size_t header = 12 + std::size_t{count} * 12;
  if (count == 0 || count > kMaxLevels || b.size() < header) throw fail("the level table is cut short");
  std::size_t offset = header;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 12 + std::size_t{i} * 12;
    AtlasTexture::Level level{static_cast<int>(u32At(b, at)), static_cast<int>(u32At(b, at + 4)), offset,
                              u32At(b, at + 8)};
    if (level.width <= 0 || level.height <= 0 || level.width > kMaxSide || level.height > kMaxSide)
      throw fail("level " + std::to_string(i) + " has an impossible size");
    offset += level.size;
    if (offset > b.size()) throw fail("level " + std::to_string(i) + " is cut short");
    t.levels.push_back(level);
  }
  return t;
}

const AtlasTextureClass& atlasClassFor(const LoadedScene& scene, double pxPerUnit) {
  if (scene.atlasTextures.empty()) throw std::runtime_error("the scene names no atlas texture");
  for (const AtlasTextureClass& c : scene.atlasTextures)
    if (c.scale >= pxPerUnit) return c;
  return scene.atlasTextures.back();
}

void decompressLevel(const AtlasTexture& texture, std::size_t level, std::vector<std::uint8_t>& out) {
#ifdef __EMSCRIPTEN__
  // The web build has no zstd: its levels are pictures the page decoded (uploadLevel).
  (void)out;
  throw std::runtime_error("the atlas texture's level " + std::to_string(level) + " can only come from the page in the browser" +
                           (texture.uploadLevel ? "" : " (none was given)"));
#else
  const AtlasTexture::Level& l = texture.levels.at(level);
  const std::size_t expected = static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height) * 4;
  out.resize(expected);
  const std::size_t n = ZSTD_decompress(out.data(), out.size(), texture.bytes.data() + l.offset, l.size);
  if (ZSTD_isError(n) || n != expected)
    throw std::runtime_error("the atlas texture's level " + std::to_string(level) + " does not decompress (" +
                             (ZSTD_isError(n) ? ZSTD_getErrorName(n) : "wrong size") + ")");
#endif
}

}  // namespace qwel::gl
