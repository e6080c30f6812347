// The share picture: the composer copies scene elements with the poses,
// tints and transforms a template asks for, and the build bakes img.png.
#include "compose.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace qwel::share {
namespace {

struct Image {
    int width = 0, height = 0;
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface{nullptr, cairo_surface_destroy};

    // Straight RGBA of the pixel at (x, y).
    std::array<int, 4> at(int x, int y) const {
        const auto* row = cairo_image_surface_get_data(surface.get()) + y * cairo_image_surface_get_stride(surface.get());
        std::uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        const int a = static_cast<int>(p >> 24);
        auto un = [a](std::uint32_t c) { return a == 0 ? 0 : static_cast<int>((c & 255U) * 255U / static_cast<unsigned>(a)); };
        return {un(p >> 16), un(p >> 8), un(p), a};
    }
};

Image readPng(const std::string& path) {
    Image img;
    img.surface.reset(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(img.surface.get()) != CAIRO_STATUS_SUCCESS) return img;
    img.width = cairo_image_surface_get_width(img.surface.get());
    img.height = cairo_image_surface_get_height(img.surface.get());
    return img;
}

// A tiny scene: a two-pose element and a white square to tint, using a
// gradient from the scene's defs.
constexpr const char* kScene = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">
  <defs><linearGradient id="g"><stop offset="0" stop-color="#00ff00"/><stop offset="1" stop-color="#00ff00"/></linearGradient></defs>
  <g id="face" transform="translate(0,0)">
    <g id="face.pose1"><rect width="32" height="32" fill="#ff0000"/></g>
    <g id="face.pose2" display="none"><rect width="32" height="32" fill="#0000ff"/></g>
  </g>
  <g id="potion"><g id="liquid"><rect width="32" height="32" fill="#ffffff"/></g></g>
  <g id="lamp"><rect width="32" height="32" fill="url(#g)"/></g>
</svg>)svg";

std::string templateWith(const std::string& body) {
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)svg" + body + "</svg>";
}

std::array<int, 4> renderedCentre(const std::string& body) {
    const auto path = std::filesystem::temp_directory_path() / ("qwel-share-test-" + std::to_string(::getpid()) + ".png");
    renderPng(compose(templateWith(body), kScene), 64, 64, path.string());
    const Image img = readPng(path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(img.width, 64);
    return img.width == 64 ? img.at(16, 16) : std::array<int, 4>{};
}

TEST(ShareCompose, CopiesSceneArtWithTheRequestedChanges) {
    struct Case {
        const char* what;
        std::string body;
        std::array<int, 4> rgba;
    } cases[] = {
        {"the scene's own pose", R"t(<g data-from="face"/>)t", {255, 0, 0, 255}},
        {"another pose", R"t(<g data-from="face"><set ref="face" pose="2"/></g>)t", {0, 0, 255, 255}},
        {"a tint multiplies white art", R"t(<g data-from="potion"><set ref="liquid" tint="#ff8000"/></g>)t",
         {255, 128, 0, 255}},
        {"a transform moves the copy", R"t(<g data-from="face"><set ref="face" transform="translate(40,0)"/></g>)t",
         {0, 0, 0, 0}},
        {"hidden", R"t(<g data-from="potion"><set ref="liquid" display="none"/></g>)t", {0, 0, 0, 0}},
        {"definitions come along", R"t(<g data-from="lamp"/>)t", {0, 255, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = renderedCentre(c.body);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.rgba[i], 2) << "channel " << i;
    }
}

TEST(ShareCompose, NamesWhatATemplateGetsWrong) {
    struct Case {
        std::string body;
        std::string message;
    } cases[] = {
        {R"t(<g data-from="nobody"/>)t", "no element 'nobody'"},
        {R"t(<g data-from="face"><set ref="nose" pose="1"/></g>)t", "no element 'nose'"},
        {R"t(<g data-from="face"><set ref="face" pose="3"/></g>)t", "no pose 3 (it has 2)"},
        {R"t(<g data-from="potion"><set ref="liquid" tint="red"/></g>)t", "not #RRGGBB"},
        {R"t(<g data-from="face"><set pose="1"/></g>)t", "has no ref"},
        {R"t(<g data-from="face">)t", "not well-formed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        try {
            compose(templateWith(c.body), kScene);
            ADD_FAILURE() << "accepted";
        } catch (const ComposeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(SharePicture, TheBuildBakesAFullPromotionalPicture) {
    const Image img = readPng(QWEL_BAKED_SHARE_PICTURE);
    ASSERT_EQ(img.width, 512);
    ASSERT_EQ(img.height, 512);
    std::set<std::uint32_t> colours;
    int transparent = 0, potionGreen = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const auto p = img.at(x, y);
            transparent += p[3] < 255;
            potionGreen += p[1] > 200 && p[0] < 160 && p[2] < 160;
            colours.insert(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
        }
    EXPECT_EQ(transparent, 0) << "the picture has no see-through pixels";
    EXPECT_GT(colours.size(), 2000u) << "a drawing, not a flat fill";
    EXPECT_GT(potionGreen, 3000) << "the tinted potion glows green";
}

}  // namespace
}  // namespace qwel::share
