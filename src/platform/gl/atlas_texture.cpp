#include "platform/gl/atlas_texture.hpp"

#ifndef __EMSCRIPTEN__
#include <zstd.h>
#endif

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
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

void forEachBand(const AtlasTexture& texture, std::size_t level, std::vector<std::uint8_t>& buffer,
                 const std::function<void(int firstRow, int rows, const std::uint8_t* pixels)>& take) {
#ifdef __EMSCRIPTEN__
  // The web build has no zstd: its levels are pictures the page decoded (uploadLevel).
  (void)buffer;
  (void)take;
  throw std::runtime_error("the atlas texture's level " + std::to_string(level) + " can only come from the page in the browser" +
                           (texture.uploadLevel ? "" : " (none was given)"));
#else
  const AtlasTexture::Level& l = texture.levels.at(level);
  auto fail = [&](const std::string& why) {
    return std::runtime_error("the atlas texture's level " + std::to_string(level) + " does not decompress (" + why +
                              ")");
  };
  const std::size_t rowBytes = static_cast<std::size_t>(l.width) * 4;
  const std::unique_ptr<ZSTD_DCtx, std::size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!context) throw fail("out of memory");
  const std::uint8_t* at = texture.bytes.data() + l.offset;
  std::size_t left = l.size;
  int row = 0;
  while (left > 0) {
    const std::size_t compressed = ZSTD_findFrameCompressedSize(at, left);
    if (ZSTD_isError(compressed)) throw fail(ZSTD_getErrorName(compressed));
    const unsigned long long bytes = ZSTD_getFrameContentSize(at, compressed);
    if (bytes == ZSTD_CONTENTSIZE_UNKNOWN || bytes == ZSTD_CONTENTSIZE_ERROR || bytes == 0 || bytes % rowBytes != 0 ||
        bytes / rowBytes > static_cast<unsigned long long>(l.height - row))
      throw fail("wrong size");
    const auto band = static_cast<std::size_t>(bytes);
    if (buffer.size() < band) buffer.resize(band);
    const std::size_t n = ZSTD_decompressDCtx(context.get(), buffer.data(), band, at, compressed);
    if (ZSTD_isError(n)) throw fail(ZSTD_getErrorName(n));
    if (n != band) throw fail("wrong size");
    const int rows = static_cast<int>(band / rowBytes);
    take(row, rows, buffer.data());
    row += rows;
    at += compressed;
    left -= compressed;
  }
  if (row != l.height) throw fail("wrong size");
#endif
}

void decompressLevel(const AtlasTexture& texture, std::size_t level, std::vector<std::uint8_t>& out) {
  const AtlasTexture::Level& l = texture.levels.at(level);
  const std::size_t rowBytes = static_cast<std::size_t>(l.width) * 4;
  out.resize(rowBytes * static_cast<std::size_t>(l.height));
  std::vector<std::uint8_t> band;
  forEachBand(texture, level, band, [&](int firstRow, int rows, const std::uint8_t* pixels) {
    std::copy_n(pixels, rowBytes * static_cast<std::size_t>(rows),
                out.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(firstRow)));
  });
}

}  // namespace qwel::gl
