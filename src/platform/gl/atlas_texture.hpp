// The art atlas as baked for the GPU (tools/bake_scene/FORMAT.md): one file
// per size class, each level premultiplied and zstd-compressed in bands of
// whole rows. Only the compressed bytes are read here; the renderer
// decompresses a band at a time into one small buffer and uploads it from
// there, so no level is ever whole in memory outside the GPU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/scene_loader.hpp"

namespace qwel::gl {

struct AtlasTexture {
  struct Level {
    int width = 0, height = 0;
    std::size_t offset = 0, size = 0;  // the compressed level within bytes
  };
  std::vector<Level> levels;       // levels[0] is the largest
  std::vector<std::uint8_t> bytes;  // the file, compressed
  double unitsPerTexel = 1;        // sprite uv units per texel of levels[0]
  // In the browser the levels are pictures the page decoded, not bytes:
  // when set, this puts level i into the bound texture at its top-left
  // corner (the renderer has sized the level already), and bytes is empty.
  std::function<void(std::size_t level)> uploadLevel;
  // Only levels[0] is given (through uploadLevel); the GPU makes the smaller
  // levels from it, when Renderer::makeMipmaps() is called. Until then the
  // texture is sampled from level 0 alone.
  bool gpuMipmaps = false;
};

// Reads one texture file. Throws std::runtime_error naming the file when it
// cannot be read or is malformed.
AtlasTexture readAtlasTexture(const std::string& path, double unitsPerTexel);

// The size class to load for a drawable showing the design at pxPerUnit
// screen pixels per design unit: the smallest whose scale is at least that
// (one texel per pixel or more), else the largest. Throws std::runtime_error
// when the scene names none.
const AtlasTextureClass& atlasClassFor(const LoadedScene& scene, double pxPerUnit);

// Decompresses one level a band at a time into buffer (grown to the largest
// band) and hands each to take, top down: its first row, its number of rows
// and its pixels. Throws std::runtime_error when the level's frames are not
// bands of whole rows that together fill it.
void forEachBand(const AtlasTexture& texture, std::size_t level, std::vector<std::uint8_t>& buffer,
                 const std::function<void(int firstRow, int rows, const std::uint8_t* pixels)>& take);

// Decompresses one whole level into out (resized to fit). Throws
// std::runtime_error as forEachBand does.
void decompressLevel(const AtlasTexture& texture, std::size_t level, std::vector<std::uint8_t>& out);

}  // namespace qwel::gl
