// assets/scene.svg holds every element the game drives, with the poses and
// geometry the game relies on.
#include "bake.hpp"
#include "game/scene_contract.hpp"
#include "scene_lookup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace qwel::bake {
namespace {

using namespace qwel::bake::testing;
using ::testing::ElementsAre;

class SceneAsset : public BakedOnce<GameSceneSvg> {};

TEST_F(SceneAsset, HoldsEveryElementTheGameDrivesWithItsPoses) {
    // The game's own list of what it reaches by name; 0 poses: none drawn.
    for (const RequiredElement& required : gameSceneContract()) {
        const std::string& path = required.path;
        const int poses = required.poses;
        SCOPED_TRACE(path);
        const Json* e = findElement(baked().scene["root"], path);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ((*e)["poses"], poses);
        int poseSprites = 0;
        for (const auto& s : sprites(*e)) poseSprites += s["pose"].get<int>() > 0;
        EXPECT_EQ(poseSprites, poses) << "one sprite per pose";
    }
    EXPECT_TRUE(baked().warnings.empty());
}

TEST_F(SceneAsset, TextFieldsDrawTheShadowFirst) {
    for (const char* field : {"_top.txtPunteggio", "_top.txtRecord"}) {
        SCOPED_TRACE(field);
        const auto& e = element(baked(), field);
        EXPECT_THAT(itemNames(e), ElementsAre("txt_", "txt"));
        for (const char* part : {"txt_", "txt"})
            EXPECT_TRUE(element(baked(), std::string(field) + "." + part)["text"].is_object()) << part;
    }
}

TEST_F(SceneAsset, TheGlassFillsAlongItsUpwardAxis) {
    const auto& glass = element(baked(), "pozione");
    EXPECT_EQ(glass["x"], 320);
    EXPECT_EQ(glass["scaleY"], -1);

    const auto liquid = sprites(element(baked(), "pozione.liquido"));
    ASSERT_EQ(liquid.size(), 1u);
    const auto bounds = rectOf(liquid[0]["bounds"]);
    EXPECT_EQ(bounds[1], 0);
    EXPECT_EQ(bounds[3], 500);

    const auto mask = sprites(element(baked(), "pozione.effetto._mask"));
    ASSERT_EQ(mask.size(), 1u);
    EXPECT_EQ(mask[0]["bounds"][3], 150.85);

    // Bands start at their origin and reach towards the brim.
    for (const char* band : {"pozione.livello1", "pozione.livello2", "pozione.livello3"}) {
        SCOPED_TRACE(band);
        const auto s = sprites(element(baked(), band));
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0]["bounds"][1], 0);
        EXPECT_GT(s[0]["bounds"][3].get<double>(), 0);
    }
}

TEST_F(SceneAsset, TintedPartsAreWhite) {
    for (const char* path : {"pozione.liquido", "pozione.effetto._mask", "manoDX.colore", "manoSX.colore"}) {
        SCOPED_TRACE(path);
        for (const auto& s : sprites(element(baked(), path))) {
            const int w = s["uv"][2], h = s["uv"][3];
            int opaque = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (const auto p = pixel(baked(), s, x, y); p[3] > 0) {
                        ++opaque;
                        ASSERT_EQ(p[0] + p[1] + p[2], 3 * 255) << "at " << x << "," << y;
                    }
            EXPECT_GT(opaque, 0);
        }
    }
}

TEST_F(SceneAsset, PartsSitWhereTheGameMovesThem) {
    const auto& eye = element(baked(), "doc.testa.occhio");
    EXPECT_EQ(eye["x"], 35);
    EXPECT_EQ(eye["y"], -98);
    // Registration at the eye's centre, so that scaleY 0 shuts it.
    for (const auto& s : sprites(eye)) {
        const auto b = rectOf(s["bounds"]);
        EXPECT_NEAR(b[1] + b[3] / 2, 0, 0.5);
    }

    const auto& lamp = element(baked(), "luce");
    EXPECT_EQ(lamp["x"], 320);
    EXPECT_EQ(lamp["y"], -20);
    EXPECT_EQ(rectOf(sprites(lamp)[0]["bounds"])[1], 0) << "hangs down from its pivot";

    // The hands rest at 90 degrees.
    EXPECT_EQ(element(baked(), "manoDX")["rotation"], 90);
    EXPECT_EQ(element(baked(), "manoSX")["rotation"], 90);

    // Placed at the table's y, the new-game button is painted on the table
    // front, wholly below the glass and on a 960-high screen, so it never
    // hides the level of the lost potion; its bounds, whose centre is where
    // everything clicks it, keep that centre 40 below its origin.
    const auto& nuovo = element(baked(), "cmdNuovo");
    const auto art = sprites(nuovo);
    ASSERT_EQ(art.size(), 1u);
    const auto button = rectOf(art[0]["bounds"]);
    EXPECT_EQ(button[1] + button[3] / 2, 40);
    const double table = element(baked(), "tavolo")["y"].get<double>();
    const double glassBottom = element(baked(), "pozione")["y"].get<double>() - table;
    // (The raster holds the painted part only; above it nothing is painted.
    // The button's outline may reach 4 units up, onto the glass's own.)
    const auto raster = rectOf(art[0]["rect"]);
    for (double y = button[1] + 1; y < button[1] + button[3]; y += 4) {
        const bool inRaster = y >= raster[1] && y < raster[1] + raster[3];
        const int alpha = inRaster ? pixelAt(baked(), art[0], 0, y)[3] : 0;
        if (y < glassBottom - 4) {
            EXPECT_EQ(alpha, 0) << "painted over the glass at " << y;
        } else if (y > glassBottom + 6 && y < glassBottom + 74) {
            EXPECT_GT(alpha, 0) << "the button is missing at " << y;
        }
    }
    EXPECT_LE(table + button[1] + button[3], 960);
}

TEST_F(SceneAsset, PartsTheGameFadesOrSlidesInStartVisible) {
    // The game moves these and animates their alpha, never their visibility.
    for (const char* path : {"_tutorial", "cmdNuovo", "doc.testa.goccia", "_top._gc", "_top.cmdShare"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(element(baked(), path)["visible"], true);
    }
    EXPECT_EQ(element(baked(), "_tutorial")["alpha"], 1);
    EXPECT_EQ(element(baked(), "cmdNuovo")["alpha"], 1);
}

TEST_F(SceneAsset, NothingTheGameHidesAtStartUpShowsInTheFirstFrame) {
    // The sweat drop is hidden from the first drawing on: the game's fade to
    // 0 at start-up would otherwise run from a shown drop.
    EXPECT_EQ(element(baked(), "doc.testa.goccia")["alpha"], 0);
    // The leaderboard and share buttons are drawn where play keeps them, off
    // the design area, so they never slide out of view in the first second.
    EXPECT_EQ(element(baked(), "_top._gc")["x"], -250);
    EXPECT_EQ(element(baked(), "_top.cmdShare")["x"], 900);
}

}  // namespace
}  // namespace qwel::bake
