// The atlas as the GPU takes it: premultiplied RGBA with every mip level
// baked, each level compressed with zstd (format in FORMAT.md).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace qwel::bake {

struct MipLevel {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // premultiplied, rows top down
};

// Premultiplies the straight image and halves it (a 2 x 2 box, sides rounded
// down as GL sizes its levels) down to 1 x 1.
std::vector<MipLevel> mipChain(int width, int height, const std::vector<std::uint8_t>& straightRgba);

// Writes the levels (the first is level 0) to file. Throws BakeError.
void writeTextureFile(const std::filesystem::path& file, std::span<const MipLevel> levels);

}  // namespace qwel::bake
