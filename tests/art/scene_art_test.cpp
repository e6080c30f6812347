// The drawn scene: the flat art behind everything covers every screen shape
// the stage fits, the bands are drawn exactly over the range the game judges,
// and the buttons the game slides in at game over stay on screen.
#include "bake.hpp"
#include "scene_lookup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace qwel::bake {
namespace {

using namespace qwel::bake::testing;

class SceneArt : public BakedOnce<GameSceneSvg> {};

// Stage area a wide or tall screen can show (the design area is 640 x 960).
struct Area {
    double x0, y0, x1, y1;
};

// Every element-local point of the element at path that maps into area must be
// painted (alpha at least minAlpha) by one of its sprites. The path's elements
// carry translations and scales only.
void expectCovers(const BakeResult& r, const std::string& path, Area area, int minAlpha) {
    SCOPED_TRACE(path);
    double sx = 1, sy = 1, tx = 0, ty = 0;  // local -> stage
    std::string prefix;
    std::string rest = path;
    while (!rest.empty()) {
        const auto dot = rest.find('.');
        prefix += (prefix.empty() ? "" : ".") + rest.substr(0, dot);
        rest = dot == std::string::npos ? "" : rest.substr(dot + 1);
        const auto& e = element(r, prefix);
        ASSERT_EQ(e["rotation"], 0);
        const double ex = e["x"], ey = e["y"], esx = e["scaleX"], esy = e["scaleY"];
        tx += sx * ex;
        ty += sy * ey;
        sx *= esx;
        sy *= esy;
    }
    const auto list = sprites(element(r, path));
    ASSERT_FALSE(list.empty());
    int checked = 0;
    for (double y = area.y0 + 1; y < area.y1; y += 37) {
        for (double x = area.x0 + 1; x < area.x1; x += 37) {
            const double lx = (x - tx) / sx, ly = (y - ty) / sy;
            int best = -1;
            for (const auto& s : list) {
                const auto b = rectOf(s["bounds"]);
                if (lx < b[0] || lx >= b[0] + b[2] || ly < b[1] || ly >= b[1] + b[3]) continue;
                best = std::max(best, pixelAt(r, s, lx, ly)[3]);
            }
            ASSERT_GE(best, minAlpha) << "stage point " << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

TEST_F(SceneArt, FlatArtCoversEveryScreenTheStageFits) {
    // Wide screens show up to x -400 .. 1040, tall ones up to y -600; the
    // area below the design height is covered for screens that round up.
    const Area room{-400, -600, 1040, 1560};
    expectCovers(baked(), "sfondo", room, 255);
    // The tutorial's veil shades the table front only, under the glass.
    expectCovers(baked(), "_tutorial.velo", {-400, 764, 1040, 1560}, 100);
    // The table front runs from the table top down, across the whole width.
    expectCovers(baked(), "tavolo.legno", {-400, 762, 1040, 1560}, 255);
}

TEST_F(SceneArt, BandsAreDrawnOverExactlyTheRangeTheGameJudges) {
    // The game judges a band from its y to y + height and sets the height by
    // scaling the art: the drawn band must span 0..25, nothing more.
    for (const char* band : {"pozione.livello1", "pozione.livello2", "pozione.livello3"}) {
        SCOPED_TRACE(band);
        const auto s = sprites(element(baked(), band));
        ASSERT_EQ(s.size(), 1u);
        const auto b = rectOf(s[0]["bounds"]);
        EXPECT_EQ(b[1], 0);
        EXPECT_EQ(b[3], 25);
        // The bright edges are painted at both ends of the range.
        for (double y : {0.0, 25.0}) EXPECT_GT(pixelAt(baked(), s[0], 0, y)[3], 200) << "edge at " << y;
    }
}

// WCAG relative luminance and contrast ratio of straight sRGB colours.
double luminance(const std::array<double, 3>& c) {
    double l = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int k = 0; k < 3; ++k) {
        const double v = c[k] / 255;
        l += weight[k] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return l;
}
double contrast(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(SceneArt, TheLevelReadsAgainstTheEmptyGlassWhateverTheLiquidsColour) {
    // The empty glass: its dark inside over the brightest thing behind it
    // (the doctor's white coat), as the art bakes it.
    const auto back = sprites(element(baked(), "pozione"));
    ASSERT_FALSE(back.empty());
    const auto inside = pixelAt(baked(), back.front(), 0, 250);
    const double a = inside[3] / 255.0;
    const std::array<double, 3> empty{inside[0] * a + 255 * (1 - a), inside[1] * a + 255 * (1 - a),
                                      inside[2] * a + 255 * (1 - a)};
    EXPECT_LT(luminance(empty), 0.03) << "the glass's inside is too light for light liquids to read";
    // The surface line at the level, untinted: a light core edged in ink.
    const auto line = sprites(element(baked(), "pozione.effetto"));
    ASSERT_EQ(line.size(), 1u);
    const auto core = pixelAt(baked(), line[0], 0, 0), edge = pixelAt(baked(), line[0], 0, 2.2);
    ASSERT_GT(core[3], 240);
    ASSERT_GT(edge[3], 240);
    const std::array<double, 3> light{double(core[0]), double(core[1]), double(core[2])};
    const std::array<double, 3> dark{double(edge[0]), double(edge[1]), double(edge[2])};
    // The worst tint is the one nearest the empty glass, the empty glass's
    // own colour: the liquid itself then does not show, the line must.
    const double worstTint = contrast(empty, empty);
    const double worstLine = std::max(contrast(light, empty), contrast(dark, empty));
    ::testing::Test::RecordProperty("worstTintAgainstEmptyGlass", std::to_string(worstTint));
    ::testing::Test::RecordProperty("surfaceLineAgainstWorstTint", std::to_string(worstLine));
    std::printf("worst tint vs empty glass %.2f:1; surface line vs that tint %.2f:1\n", worstTint, worstLine);
    EXPECT_GE(worstLine, 7.0);
    // And against every colour the liquid can take, one of the line's two
    // colours stands out by at least 4.5:1.
    double least = 1e9;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) {
                const std::array<double, 3> tint{double(r), double(g), double(b)};
                least = std::min(least, std::max(contrast(light, tint), contrast(dark, tint)));
            }
    std::printf("surface line vs the least favourable tint %.2f:1\n", least);
    EXPECT_GE(least, 4.5);
}

TEST_F(SceneArt, ButtonsSlidInAtGameOverStayOnScreen) {
    // cmdShare lands at x 590 on a 640-wide stage; _gc at x -15.
    const auto share = rectOf(sprites(element(baked(), "_top.cmdShare"))[0]["bounds"]);
    EXPECT_LE(590 + share[0] + share[2], 640);
    EXPECT_GE(share[0], 0);
    const auto gc = rectOf(sprites(element(baked(), "_top._gc"))[0]["bounds"]);
    EXPECT_GE(-15 + gc[0] + gc[2], 40) << "too little of the leaderboard button shows";
}

}  // namespace
}  // namespace qwel::bake
