// The whole bake: SVG in, atlas image and scene description out.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qwel::bake {

inline constexpr int kPixelScale = 2;
inline constexpr int kMaxAtlasSide = 4096;
inline constexpr int kGutter = 2;

// The text fields' font as qwel-bake-font wrote it: its description and its
// single-channel distance-field image, packed into the atlas with the art.
struct FontInput {
    nlohmann::ordered_json description;
    int width = 0, height = 0;
    std::vector<std::uint8_t> distance;  // width * height texels
};

// Reads FONTDIR/font.json and the image it names. Throws BakeError.
FontInput readFontInput(const std::filesystem::path& fontJson);

struct BakeResult {
    nlohmann::ordered_json scene;
    int atlasWidth = 0, atlasHeight = 0;
    std::vector<std::uint8_t> atlasRgba;  // straight RGBA
    std::optional<nlohmann::ordered_json> font;  // the font's description, its glyphs placed in the atlas
    std::vector<std::string> warnings;
};

// The size classes of the atlas: the art at kPixelScale (the full mip chain)
// and at half of it (the chain from its second level), one file each.
struct TextureClass {
    const char* file;
    int scale;       // pixels per design unit
    std::size_t firstLevel;
};
inline constexpr TextureClass kTextureClasses[] = {{"atlas-1x.tex", 1, 1}, {"atlas-2x.tex", 2, 0}};

// Bakes svgText. sourcePath names the document in messages and is the base
// for relative references; it need not exist. With a font, its distance
// field joins the atlas as one more raster.
BakeResult bake(std::string_view svgText, const std::filesystem::path& sourcePath, const FontInput* font = nullptr);

// Reads and bakes the file at svgPath.
BakeResult bakeFile(const std::filesystem::path& svgPath, const FontInput* font = nullptr);

// Writes outDir/scene.json, the texture of every size class, atlas.png (the
// straight art at kPixelScale, for tools and checks; the game reads the
// textures) and, with a font, outDir/font.json, creating outDir if needed.
// Each file is written under a temporary name and renamed into place, so a
// failed bake leaves the previous files untouched.
void writeBake(const BakeResult& result, const std::filesystem::path& outDir);

}  // namespace qwel::bake
