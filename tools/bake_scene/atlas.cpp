/*
 * Places rasters in one atlas and copies their pixels into it. pack() tries widths in powers of
 * two through tryPack() and keeps the result with the smallest area; compose() then fills an image
 * of that size. Positions are matched to rasters by index alone, so compose() needs the same sizes
 * in the same order as pack(), with pixels to match.
 */
#include "atlas.hpp"

#include <stb_rect_pack.h>

#include <algorithm>
#include <cstring>

namespace qwel::bake {

namespace {

std::optional<std::vector<Point>> tryPack(const std::vector<Size>& sizes, int width, int height, int gutter) {
    // Each rect carries a gutter on its left and top; the atlas loses one
    // gutter on the right and bottom, so every raster keeps `gutter` clear
    // pixels on all sides.
    stbrp_context context;
    std::vector<stbrp_node> nodes(static_cast<std::size_t>(width));
    stbrp_init_target(&context, width - gutter, height - gutter, nodes.data(), static_cast<int>(nodes.size()));
    std::vector<stbrp_rect> rects(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        rects[i] = {};
        rects[i].id = static_cast<int>(i);
        rects[i].w = sizes[i].width + gutter;
        rects[i].h = sizes[i].height + gutter;
    }
    // An empty list counts as packed and gives no positions.
    if (!rects.empty() && !stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size())))
        return std::nullopt;
    std::vector<Point> positions(sizes.size());
    for (const auto& r : rects) positions[static_cast<std::size_t>(r.id)] = {r.x + gutter, r.y + gutter};
    return positions;
}

}  // namespace

std::optional<Packing> pack(const std::vector<Size>& sizes, int maxSide, int gutter, int rowStep) {
    int widest = 0, tallest = 0;
    for (const auto& s : sizes) {
        widest = std::max(widest, s.width + 2 * gutter);
        tallest = std::max(tallest, s.height + 2 * gutter);
    }
    std::optional<Packing> best;
    for (int w = 64; w <= maxSide; w *= 2) {
        // widest and tallest include the gutters on both sides, so sizes that cannot fit are
        // skipped without a packing attempt.
        if (w < widest || tallest > maxSide) continue;
        auto positions = tryPack(sizes, w, maxSide, gutter);
        if (!positions) continue;
        // Packing had the full maxSide as height; this finds the lowest edge really used, with its
        // gutter.
        int used = gutter;
        for (std::size_t i = 0; i < sizes.size(); ++i) used = std::max(used, (*positions)[i].y + sizes[i].height + gutter);
        // Rounds up to whole steps: 130 rows with a step of 64 give 192. The result is at least
        // one step and at most maxSide.
        const int h = std::min(maxSide, std::max(rowStep, (used + rowStep - 1) / rowStep * rowStep));
        // Strictly smaller, so of two equal areas the narrower atlas stays.
        if (!best || static_cast<long long>(w) * h < static_cast<long long>(best->width) * best->height)
            best = Packing{w, h, std::move(*positions)};
    }
    return best;
}

std::vector<std::uint8_t> compose(const Packing& packing, const std::vector<Size>& sizes,
                                  const std::vector<const std::vector<std::uint8_t>*>& pixels) {
    const auto atlasWidth = static_cast<std::size_t>(packing.width);
    // Starts as zeros, which leaves the gutters fully transparent.
    std::vector<std::uint8_t> image(atlasWidth * static_cast<std::size_t>(packing.height) * 4, 0);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto w = static_cast<std::size_t>(sizes[i].width);
        const auto [x, y] = packing.positions[i];
        for (std::size_t row = 0; row < static_cast<std::size_t>(sizes[i].height); ++row)
            std::memcpy(&image[((static_cast<std::size_t>(y) + row) * atlasWidth + static_cast<std::size_t>(x)) * 4],
                        &(*pixels[i])[row * w * 4], w * 4);
    }
    return image;
}

}  // namespace qwel::bake
