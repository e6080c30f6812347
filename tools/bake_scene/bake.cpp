#include "bake.hpp"

#include "atlas.hpp"
#include "document.hpp"
#include "error.hpp"
#include "rasterise.hpp"
#include "scene_json.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qwel::bake {

namespace {

struct Baked {
    ArtRun* run;
    Raster raster;
};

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

BakeResult bake(std::string_view svgText, const std::filesystem::path& sourcePath) {
    Scene scene = readScene(svgText, sourcePath.string());

    RasterOptions options;
    options.baseFile = sourcePath.is_absolute() ? sourcePath : std::filesystem::absolute(sourcePath);
    options.designWidth = scene.width;
    options.designHeight = scene.height;
    options.pixelScale = kPixelScale;
    options.maxPixels = kMaxAtlasSide - 2 * kGutter;

    BakeResult result;
    std::vector<Baked> baked;
    rasteriseAll(*scene.root, options, baked, result.warnings);

    std::vector<Size> sizes;
    std::vector<const std::vector<std::uint8_t>*> pixels;
    for (const auto& b : baked) {
        sizes.push_back({b.raster.width, b.raster.height});
        pixels.push_back(&b.raster.rgba);
    }
    const auto packing = pack(sizes, kMaxAtlasSide, kGutter);
    if (!packing) overflow(baked);

    for (std::size_t i = 0; i < baked.size(); ++i) {
        const auto& r = baked[i].raster;
        baked[i].run->sprite = Sprite{r.rect, r.bounds, packing->positions[i].x, packing->positions[i].y, r.width, r.height};
    }
    result.atlasWidth = packing->width;
    result.atlasHeight = packing->height;
    result.atlasRgba = compose(*packing, sizes, pixels);
    result.scene = sceneJson(scene, {"atlas.png", packing->width, packing->height, kPixelScale});
    return result;
}

BakeResult bakeFile(const std::filesystem::path& svgPath) {
    std::ifstream in(svgPath, std::ios::binary);
    if (!in) throw BakeError("cannot read " + svgPath.string() + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    return bake(text.str(), svgPath);
}

void writeBake(const BakeResult& result, const std::filesystem::path& outDir) {
    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    if (error) throw BakeError("cannot create " + outDir.string() + ": " + error.message());

    const auto atlas = outDir / "atlas.png", scene = outDir / "scene.json";
    const auto atlasTemp = outDir / ".atlas.png.part", sceneTemp = outDir / ".scene.json.part";
    try {
        if (!stbi_write_png(atlasTemp.c_str(), result.atlasWidth, result.atlasHeight, 4, result.atlasRgba.data(),
                            result.atlasWidth * 4))
            throw BakeError("cannot write " + atlasTemp.string());
        {
            std::ofstream out(sceneTemp, std::ios::binary | std::ios::trunc);
            out << result.scene.dump(2) << '\n';
            out.close();
            if (!out) throw BakeError("cannot write " + sceneTemp.string());
        }
        replaceFile(atlasTemp, atlas);
        replaceFile(sceneTemp, scene);
    } catch (...) {
        std::filesystem::remove(atlasTemp, error);
        std::filesystem::remove(sceneTemp, error);
        throw;
    }
}

}  // namespace qwel::bake
