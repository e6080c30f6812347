// The whole bake: SVG in, atlas image and scene description out.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qwel::bake {

inline constexpr int kPixelScale = 2;
inline constexpr int kMaxAtlasSide = 4096;
inline constexpr int kGutter = 2;

struct BakeResult {
    nlohmann::ordered_json scene;
    int atlasWidth = 0, atlasHeight = 0;
    std::vector<std::uint8_t> atlasRgba;  // straight RGBA
    std::vector<std::string> warnings;
};

// Bakes svgText. sourcePath names the document in messages and is the base
// for relative references; it need not exist.
BakeResult bake(std::string_view svgText, const std::filesystem::path& sourcePath);

// Reads and bakes the file at svgPath.
BakeResult bakeFile(const std::filesystem::path& svgPath);

// Writes outDir/atlas.png and outDir/scene.json, creating outDir if needed.
// Each file is written under a temporary name and renamed into place, so a
// failed bake leaves the previous files untouched.
void writeBake(const BakeResult& result, const std::filesystem::path& outDir);

}  // namespace qwel::bake
