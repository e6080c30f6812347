// Atlas packing: gutters, atlas size choice, overflow.
#include "atlas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qwel::bake {
namespace {

// The margin in pixels kept at the atlas edges and between rasters, so one raster needs its own
// size plus 4 in each direction.
constexpr int kGutter = 2;

// Every raster inside the atlas with a gutter to the edges and to every other
// raster.
void expectSeparated(const Packing& p, const std::vector<Size>& sizes) {
    // The sizes drive the indexing below, so a packing with fewer positions must stop the check
    // here.
    ASSERT_EQ(p.positions.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto a = p.positions[i];
        EXPECT_GE(a.x, kGutter);
        EXPECT_GE(a.y, kGutter);
        EXPECT_LE(a.x + sizes[i].width, p.width - kGutter);
        EXPECT_LE(a.y + sizes[i].height, p.height - kGutter);
        for (std::size_t j = i + 1; j < sizes.size(); ++j) {
            const auto b = p.positions[j];
            // Two rasters are apart when a full gutter separates them on at least one axis, in
            // either order. They may overlap on the other axis, as neighbours in a row do. A gap
            // of exactly 2 is enough.
            const bool apart = a.x + sizes[i].width + kGutter <= b.x || b.x + sizes[j].width + kGutter <= a.x ||
                               a.y + sizes[i].height + kGutter <= b.y || b.y + sizes[j].height + kGutter <= a.y;
            EXPECT_TRUE(apart) << "rasters " << i << " and " << j;
        }
    }
}

// The rows a packing's rasters use, with the gutter below the lowest.
int usedRows(const Packing& p, const std::vector<Size>& sizes) {
    int used = kGutter;
    for (std::size_t i = 0; i < sizes.size(); ++i) used = std::max(used, p.positions[i].y + sizes[i].height + kGutter);
    return used;
}

// The height is the rows used, rounded up to a multiple of 16: 10+4=14 gives 16, and 61+4=65 gives
// 80. A width of 61+4=65 passes 64 and moves to the next power of two, 128. Between widths the
// smaller area wins: stacking needs 2+100+2+100+2=206 rows, so 64x208, against 128x112 side by
// side.
TEST(Pack, PicksAPowerOfTwoWidthAndOnlyTheRowsTheRastersNeed) {
    struct Case {
        const char* what;
        std::vector<Size> sizes;
        int width, height;
    };
    const Case cases[] = {
        {"four that fill 64x64 exactly", {{28, 28}, {28, 28}, {28, 28}, {28, 28}}, 64, 64},
        {"one too wide for 64", {{61, 10}}, 128, 16},
        {"one too tall for 64: rows rounded up to 16", {{10, 61}}, 64, 80},
        {"nothing", {}, 64, 16},
        {"two stacked in 64 (13312 pixels), not side by side in 128 (14336)", {{60, 100}, {60, 100}}, 64, 208},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto packing = pack(c.sizes, 4096, kGutter);
        ASSERT_TRUE(packing);
        EXPECT_EQ(packing->width, c.width);
        EXPECT_EQ(packing->height, c.height);
        expectSeparated(*packing, c.sizes);
    }
    // A mix: no empty band of rows is left at the bottom.
    const std::vector<Size> mix = {{300, 40}, {12, 500}, {90, 90}, {90, 90}, {1, 1}, {250, 250}, {60, 30}};
    const auto packing = pack(mix, 4096, kGutter);
    ASSERT_TRUE(packing);
    // A power of two has a single bit set, so clearing its lowest bit leaves 0.
    EXPECT_EQ(packing->width & (packing->width - 1), 0);
    EXPECT_EQ(packing->height % 16, 0);
    // Fewer than 16 spare rows means that only the rounding can have added them.
    EXPECT_LT(packing->height - usedRows(*packing, mix), 16);
    expectSeparated(*packing, mix);
}

// The limit holds for both sides, gutters included. 4092+4 is exactly 4096 and fits; 4093 is one
// too many. Two rasters of 2100 need 2100+2100+6=4206 in whichever direction they are placed, and
// two of 40 need 86 of the 64 allowed.
TEST(Pack, ReportsWhenTheRastersDoNotFit) {
    EXPECT_FALSE(pack({{4093, 10}}, 4096, kGutter)) << "no room for the gutters";
    EXPECT_TRUE(pack({{4092, 10}}, 4096, kGutter));
    EXPECT_FALSE(pack({{2100, 2100}, {2100, 2100}}, 4096, kGutter));
    EXPECT_FALSE(pack({{40, 40}, {40, 40}}, 64, kGutter));
}

TEST(Compose, CopiesEachRasterToItsPlace) {
    const std::vector<Size> sizes = {{2, 1}, {1, 2}};
    const std::vector<std::uint8_t> a = {1, 2, 3, 4, 5, 6, 7, 8}, b = {9, 10, 11, 12, 13, 14, 15, 16};
    // The positions are set by hand, so compose is tested without relying on pack. Raster a is two
    // pixels wide and b two pixels tall, which would expose swapped axes or a wrong row stride.
    Packing p{8, 8, {{2, 2}, {5, 4}}};
    const auto image = compose(p, sizes, {&a, &b});
    ASSERT_EQ(image.size(), 8u * 8 * 4);
    // Reads the four bytes of one pixel; rows are 8 pixels long, so (3, 2) starts at byte
    // (2*8+3)*4=76.
    auto at = [&](int x, int y) { return std::vector<std::uint8_t>(&image[(y * 8 + x) * 4], &image[(y * 8 + x) * 4 + 4]); };
    EXPECT_EQ(at(2, 2), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(at(3, 2), (std::vector<std::uint8_t>{5, 6, 7, 8}));
    EXPECT_EQ(at(5, 4), (std::vector<std::uint8_t>{9, 10, 11, 12}));
    EXPECT_EQ(at(5, 5), (std::vector<std::uint8_t>{13, 14, 15, 16}));
    // This pixel and the next one checked touch a raster without belonging to it, so they must
    // keep the transparent zeros.
    EXPECT_EQ(at(4, 2), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(at(5, 3), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace qwel::bake
