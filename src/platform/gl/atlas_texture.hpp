// The art atlas as baked for the GPU (tools/bake_scene/FORMAT.md): one file
// per size class, each level premultiplied and zstd-compressed. Only the
// compressed bytes are read here; the renderer decompresses each level into
// the one buffer it uploads from.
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
};

// Reads one texture file. Throws std::runtime_error naming the file when it
// cannot be read or is malformed.
AtlasTexture readAtlasTexture(const std::string& path, double unitsPerTexel);

// The size class to load for a drawable showing the design at pxPerUnit
// screen pixels per design unit: the smallest whose scale is at least that
// (one texel per pixel or more), else the largest. Throws std::runtime_error
// when the scene names none.
const AtlasTextureClass& atlasClassFor(const LoadedScene& scene, double pxPerUnit);

// Decompresses one level into out (resized to fit). Throws
// std::runtime_error when the level does not decompress to its size.
void decompressLevel(const AtlasTexture& texture, std::size_t level, std::vector<std::uint8_t>& out);

}  // namespace qwel::gl
