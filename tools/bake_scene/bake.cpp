/*
 * Turns an SVG scene into one atlas image and the JSON that says where each sprite lies in it.
 * bake() rasterises the scene's art runs, adds the font's glyphs as further rasters, packs them
 * together and writes the positions back into the scene tree and the font description. One index
 * order ties these steps: sizes, pixels and packing positions list the art first and the glyphs
 * after it. writeBake() then stores the result under temporary names and renames the files into
 * place.
 */
#include "bake.hpp"

#include "atlas.hpp"
#include "document.hpp"
#include "error.hpp"
#include "rasterise.hpp"
#include "scene_json.hpp"
#include "texture_file.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>

namespace qwel::bake {

namespace {

// run points into the Scene's element tree, so that tree must stay alive, its item lists
// unchanged, until bake() has stored the sprite through it.
struct Baked {
    ArtRun* run;
    Raster raster;
};

// Walks the tree depth first in document order, which fixes the order of the art in the atlas
// lists. A run that paints nothing adds a warning but no entry to out, so it is given no sprite.
void rasteriseAll(Element& e, const RasterOptions& options, std::vector<Baked>& out, std::vector<std::string>& warnings) {
    for (auto& item : e.items) {
        if (item.element) {
            rasteriseAll(*item.element, options, out, warnings);
            continue;
        }
        auto raster = rasterise(*item.art.svg, item.art.label, options);
        if (!raster) {
            warnings.push_back(item.art.label + ": paints nothing; no sprite baked");
            continue;
        }
        if (raster->clipped)
            warnings.push_back(item.art.label + ": paint spreads further than the raster could grow; it is clipped");
        out.push_back({&item.art, std::move(*raster)});
    }
}

[[noreturn]] void overflow(const std::vector<Baked>& baked) {
    long long area = 0;
    // Summed as long long because 129 rasters of 4092x4092 pixels already exceed a 32-bit int.
    for (const auto& b : baked) area += static_cast<long long>(b.raster.width) * b.raster.height;
    std::vector<const Baked*> largest;
    for (const auto& b : baked) largest.push_back(&b);
    std::sort(largest.begin(), largest.end(), [](const Baked* l, const Baked* r) {
        return static_cast<long long>(l->raster.width) * l->raster.height >
               static_cast<long long>(r->raster.width) * r->raster.height;
    });
    std::string message = "the art does not fit one " + std::to_string(kMaxAtlasSide) + "x" +
                          std::to_string(kMaxAtlasSide) + " atlas: " + std::to_string(baked.size()) +
                          " sprites cover " + std::to_string(area) + " pixels at scale " + std::to_string(kPixelScale) +
                          ". Largest:";
    for (std::size_t i = 0; i < std::min<std::size_t>(5, largest.size()); ++i)
        message += "\n  " + largest[i]->run->label + " (" + std::to_string(largest[i]->raster.width) + "x" +
                   std::to_string(largest[i]->raster.height) + ")";
    throw BakeError(message);
}

void replaceFile(const std::filesystem::path& temporary, const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) throw BakeError("cannot move " + temporary.string() + " to " + target.string() + ": " + error.message());
}

}  // namespace

// The image name is taken relative to the JSON file's own directory. JSON errors, a missing
// "image" among them, become a BakeError that names the file.
FontInput readFontInput(const std::filesystem::path& fontJson) {
    std::ifstream in(fontJson, std::ios::binary);
    if (!in) throw BakeError("cannot read " + fontJson.string() + ": " + std::strerror(errno));
    FontInput font;
    try {
        font.description = nlohmann::ordered_json::parse(in);
        const auto image = fontJson.parent_path() / font.description.at("image").get<std::string>();
        int channels = 0;
        // The last argument asks for one channel whatever the image holds, so the buffer has the
        // width * height bytes copied below. The unique_ptr frees it even if that copy throws.
        std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
            stbi_load(image.c_str(), &font.width, &font.height, &channels, 1), stbi_image_free);
        if (!pixels) throw BakeError("cannot read the font image " + image.string() + " (" + stbi_failure_reason() + ")");
        font.distance.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(font.width) * font.height);
    } catch (const nlohmann::json::exception& e) {
        throw BakeError(fontJson.string() + ": " + e.what());
    }
    return font;
}

BakeResult bake(std::string_view svgText, const std::filesystem::path& sourcePath, const FontInput* font) {
    Scene scene = readScene(svgText, sourcePath.string());

    RasterOptions options;
    options.baseFile = sourcePath.is_absolute() ? sourcePath : std::filesystem::absolute(sourcePath);
    options.designWidth = scene.width;
    options.designHeight = scene.height;
    options.pixelScale = kPixelScale;
    // A raster has to leave the gutter free on both sides of the atlas: 4096 - 2 * 2 = 4092
    // pixels.
    options.maxPixels = kMaxAtlasSide - 2 * kGutter;

    BakeResult result;
    std::vector<Baked> baked;
    rasteriseAll(*scene.root, options, baked, result.warnings);

    std::vector<Size> sizes;
    std::vector<const std::vector<std::uint8_t>*> pixels;
    // Pointers into baked are taken only once rasteriseAll() has filled it; a later push_back
    // could move the entries and leave them dangling.
    for (const auto& b : baked) {
        sizes.push_back({b.raster.width, b.raster.height});
        pixels.push_back(&b.raster.rgba);
    }
    // Each glyph's distance field joins the atlas as a raster of its own. The
    // distance rides in the alpha channel under white, so that premultiplied
    // it reads the same in every channel.
    std::vector<nlohmann::ordered_json*> glyphUvs;
    std::vector<std::vector<std::uint8_t>> glyphRgba;
    nlohmann::ordered_json placed;
    if (font != nullptr) {
        placed = font->description;
        placed.erase("image");
        for (auto& face : placed.at("faces"))
            for (auto& glyph : face.at("glyphs")) {
                auto& uv = glyph.at("uv");
                const int gx = uv[0].get<int>(), gy = uv[1].get<int>(), gw = uv[2].get<int>(), gh = uv[3].get<int>();
                // A glyph without area takes no room in the atlas and keeps the uv it came with.
                if (gw <= 0 || gh <= 0) continue;
                if (gx < 0 || gy < 0 || gx + gw > font->width || gy + gh > font->height)
                    throw BakeError("the font's glyph " + glyph.value("cp", nlohmann::ordered_json(0)).dump() +
                                    " lies outside its image");
                std::vector<std::uint8_t> rgba;
                rgba.reserve(static_cast<std::size_t>(gw) * gh * 4);
                for (int y = gy; y < gy + gh; ++y)
                    for (int x = gx; x < gx + gw; ++x)
                        rgba.insert(rgba.end(), {255, 255, 255,
                                                 font->distance[static_cast<std::size_t>(y) * font->width + x]});
                glyphUvs.push_back(&uv);
                glyphRgba.push_back(std::move(rgba));
                sizes.push_back({gw, gh});
            }
        // These pointers wait until glyphRgba is complete, since its growth can move the vectors
        // they point to.
        for (const auto& g : glyphRgba) pixels.push_back(&g);
    }
    const auto packing = pack(sizes, kMaxAtlasSide, kGutter);
    // overflow() does not return, so packing holds a value from here on.
    if (!packing) overflow(baked);

    for (std::size_t i = 0; i < baked.size(); ++i) {
        const auto& r = baked[i].raster;
        baked[i].run->sprite = Sprite{r.rect, r.bounds, packing->positions[i].x, packing->positions[i].y, r.width, r.height};
    }
    if (font != nullptr) {
        for (std::size_t i = 0; i < glyphUvs.size(); ++i) {
            // Glyphs follow the art: with 3 sprites the first glyph is at positions[3]. Its uv
            // keeps width and height, as the glyph was copied texel for texel.
            const Point at = packing->positions[baked.size() + i];
            (*glyphUvs[i])[0] = at.x;
            (*glyphUvs[i])[1] = at.y;
        }
        placed["size"] = nlohmann::ordered_json::array({packing->width, packing->height});
        result.font = std::move(placed);
    }
    result.atlasWidth = packing->width;
    result.atlasHeight = packing->height;
    result.atlasRgba = compose(*packing, sizes, pixels);
    result.scene = sceneJson(scene, {"atlas.png", packing->width, packing->height, kPixelScale});
    // Built from the table that writeBake() walks, so the names in the scene match the files
    // written.
    auto& textures = result.scene["atlas"]["textures"] = nlohmann::ordered_json::array();
    for (const TextureClass& c : kTextureClasses) textures.push_back({{"file", c.file}, {"scale", c.scale}});
    return result;
}

BakeResult bakeFile(const std::filesystem::path& svgPath, const FontInput* font) {
    std::ifstream in(svgPath, std::ios::binary);
    if (!in) throw BakeError("cannot read " + svgPath.string() + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    return bake(text.str(), svgPath, font);
}

void writeBake(const BakeResult& result, const std::filesystem::path& outDir) {
    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    if (error) throw BakeError("cannot create " + outDir.string() + ": " + error.message());

    // Every file under a temporary name first; renamed once all are written.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files;
    // Records the pair before anything is written, so the handler below can delete a half-written
    // file. atlas.png becomes .atlas.png.part in the same directory. The path is returned by value
    // and so survives growth of files.
    auto temporaryFor = [&](const std::string& name) {
        files.push_back({outDir / ("." + name + ".part"), outDir / name});
        return files.back().first;
    };
    auto writeJson = [&](const std::string& name, const nlohmann::ordered_json& json, int indent) {
        const auto temporary = temporaryFor(name);
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << json.dump(indent) << '\n';
        // Closing flushes the buffer, so a write error may show only now; the stream is tested
        // afterwards.
        out.close();
        if (!out) throw BakeError("cannot write " + temporary.string());
    };
    try {
        const auto png = temporaryFor("atlas.png");
        if (!stbi_write_png(png.c_str(), result.atlasWidth, result.atlasHeight, 4, result.atlasRgba.data(),
                            result.atlasWidth * 4))
            throw BakeError("cannot write " + png.string());
        const std::vector<MipLevel> chain = mipChain(result.atlasWidth, result.atlasHeight, result.atlasRgba);
        // For a 1024x512 atlas, atlas-2x.tex starts at the 1024x512 level and atlas-1x.tex at
        // 512x256.
        for (const TextureClass& c : kTextureClasses)
            writeTextureFile(temporaryFor(c.file), std::span(chain).subspan(c.firstLevel));
        if (result.font) writeJson("font.json", *result.font, -1);
        writeJson("scene.json", result.scene, 2);
        // Renamed in the order of registration, scene.json last, so the new scene appears after
        // the textures it lists.
        for (const auto& [temporary, target] : files) replaceFile(temporary, target);
    } catch (...) {
        // A file already renamed has no temporary left, and removing it does nothing. The
        // error_code form keeps a failed removal from replacing the exception being rethrown.
        for (const auto& [temporary, target] : files) std::filesystem::remove(temporary, error);
        throw;
    }
}

}  // namespace qwel::bake
