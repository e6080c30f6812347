// Rasterising one art run with librsvg and cairo.
#pragma once

#include "rect.hpp"
#include "run_document.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qwel::bake {

struct RasterOptions {
    std::filesystem::path baseFile;  // relative <image> references resolve against it
    double designWidth = 0, designHeight = 0;
    int pixelScale = 2;
    int maxPixels = 4096;  // the largest raster side accepted
};

struct Raster {
    Rect rect;    // element-local area the pixels cover: pixel grid / pixelScale
    Rect bounds;  // the run's geometry without strokes (librsvg's logical rect)
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // straight (not premultiplied) RGBA, rows top to bottom
    bool clipped = false;            // paint reached the raster's edge even with the widest margin
};

// Measures and renders the run at options.pixelScale. The raster covers the
// painted area plus a transparent margin of at least one pixel. Returns
// nothing for art that paints nothing. Throws BakeError (prefixed with label)
// when librsvg rejects the art or the raster would be too large.
std::optional<Raster> rasterise(RunDocument& run, const std::string& label, const RasterOptions& options);

}  // namespace qwel::bake
