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
    int width = 0, height = 0;     // powers of two
    std::vector<Point> positions;  // top-left pixel of each raster, in input order
};

// Places the rasters in the smallest power-of-two atlas (by area; at equal
// area squarer, then wider first; sides at most 4:1) up to maxSide x maxSide, with at least `gutter`
// transparent pixels between rasters and along the atlas edges. Nothing when
// they do not fit.
std::optional<Packing> pack(const std::vector<Size>& sizes, int maxSide, int gutter);

// Copies RGBA rasters into an atlas image of the packing's size.
std::vector<std::uint8_t> compose(const Packing& packing, const std::vector<Size>& sizes,
                                  const std::vector<const std::vector<std::uint8_t>*>& pixels);

}  // namespace qwel::bake
