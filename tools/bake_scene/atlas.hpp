// Packing rasters into one atlas image.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qwel::bake {

struct Size {
    int width = 0, height = 0;
};

struct Point {
    int x = 0, y = 0;
};

struct Packing {
    int width = 0, height = 0;     // width a power of two, height a multiple of the row step
    std::vector<Point> positions;  // top-left pixel of each raster, in input order
};

// Places the rasters in the atlas of least area up to maxSide x maxSide: a
// power-of-two width (at equal area the narrower) and only as many rows as the
// rasters need, rounded up to a multiple of rowStep (a power of two, so that
// that many mip levels halve the height exactly). At least `gutter`
// transparent pixels lie between rasters and along the atlas edges. Nothing
// when they do not fit.
std::optional<Packing> pack(const std::vector<Size>& sizes, int maxSide, int gutter, int rowStep = 16);

// Copies RGBA rasters into an atlas image of the packing's size.
std::vector<std::uint8_t> compose(const Packing& packing, const std::vector<Size>& sizes,
                                  const std::vector<const std::vector<std::uint8_t>*>& pixels);

}  // namespace qwel::bake
