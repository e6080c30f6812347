// The baker on tests/tools/data/fixture.svg and on small broken documents.
#include "bake.hpp"
#include "error.hpp"
#include "scene_lookup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qwel::bake {
namespace {

using namespace qwel::bake::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::filesystem::path kFixture = std::filesystem::path(QWEL_TOOLS_TEST_DATA) / "fixture.svg";

// BakedOnce takes its document through a type, so the path is handed over as a static function.
// The fixture tests read the result through baked() and do not change it.
struct FixtureSvg {
    static std::filesystem::path path() { return kFixture; }
};
class BakeFixture : public BakedOnce<FixtureSvg> {};

// The atlas is a flat buffer with four bytes per pixel. The pixel scale of 2 means two atlas
// pixels to one design unit, a ratio the later checks on rects and pixels depend on.
TEST_F(BakeFixture, DescribesTheSceneAndItsAtlas) {
    const auto& s = baked().scene;
    EXPECT_EQ(s["format"], "qwel-scene/1");
    EXPECT_EQ(s["design"], Json::array({200, 200}));
    EXPECT_EQ(s["pixelScale"], 2);
    EXPECT_EQ(s["atlas"]["image"], "atlas.png");
    EXPECT_EQ(s["atlas"]["size"], Json::array({baked().atlasWidth, baked().atlasHeight}));
    EXPECT_EQ(baked().atlasRgba.size(), static_cast<std::size_t>(baked().atlasWidth * baked().atlasHeight * 4));
    EXPECT_EQ(s["root"]["name"], "GameScene");
}

// Ids must be unique in the whole document, but names only among siblings. The part before "--"
// keeps score--txt and best--txt distinct as ids, while both elements are named txt and are told
// apart by their parents in the path.
TEST_F(BakeFixture, NamesElementsByTheIdAfterTheLastQualifier) {
    const auto& score = element(baked(), "score");
    EXPECT_THAT(itemNames(score), ElementsAre("txt_", "txt"));
    EXPECT_EQ(element(baked(), "score.txt")["id"], "score--txt");
    EXPECT_EQ(element(baked(), "best.txt")["id"], "best--txt");
    // Groups inside an art- group are art, not elements.
    EXPECT_EQ(findElement(baked().scene["root"], "order.partOfTheArt"), nullptr);
    EXPECT_EQ(findElement(baked().scene["root"], "order.more"), nullptr);
}

// Text is left to be drawn at run time, so the field has no sprite items and carries what is
// needed to draw it. Colours are plain integers: 16777215 is 0xffffff, white.
TEST_F(BakeFixture, TextFieldsCarryTheirTextAndStyleAndAreNotRasterised) {
    const auto& front = element(baked(), "score.txt");
    EXPECT_TRUE(front["items"].empty());
    EXPECT_EQ(front["text"], Json::parse(R"({"value": "12 34", "fontSize": 36, "fill": 16777215, "stroke": null,
        "strokeWidth": 0, "anchor": "middle", "x": 4, "y": 30, "family": "Fixture Sans", "weight": 700})"));

    const auto& shadow = element(baked(), "score.txt_")["text"];
    EXPECT_EQ(shadow["value"], "0");
    EXPECT_EQ(shadow["fill"], 0x102030);
    // Zero here is the colour black, unlike the null of the front text, which means no stroke at
    // all. The two must not be merged.
    EXPECT_EQ(shadow["stroke"], 0);
    EXPECT_EQ(shadow["strokeWidth"], 6);
    EXPECT_EQ(shadow["anchor"], "start");

    // Size and anchor inherited from the parent, fill from style, the
    // translation folded into the baseline origin.
    const auto& best = element(baked(), "best.txt")["text"];
    EXPECT_EQ(best["fontSize"], 20);
    EXPECT_EQ(best["anchor"], "end");
    EXPECT_EQ(best["fill"], 0xabcdef);
    EXPECT_EQ(best["x"], 5);
    EXPECT_EQ(best["y"], 6);
    EXPECT_EQ(best["weight"], 400);
}

// Poses share one item list with the child elements, so tongue keeps its place between poses 2 and
// 3 in draw order. The pose count covers only the poses: mouth has 3 although it lists four items,
// and tongue has 0.
TEST_F(BakeFixture, PosesAreBakedInDrawOrderIncludingHiddenOnes) {
    const auto& mouth = element(baked(), "mouth");
    EXPECT_EQ(mouth["poses"], 3);
    EXPECT_THAT(itemNames(mouth), ElementsAre("sprite:1", "sprite:2", "tongue", "sprite:3"));
    const auto poses = sprites(mouth);
    // The loop indexes the three expected colours by pose, so the count must be right before it
    // starts.
    ASSERT_EQ(poses.size(), 3u);
    const std::array<std::array<int, 4>, 3> colours = {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}};
    for (std::size_t i = 0; i < poses.size(); ++i) {
        // Bounds are x, y, width and height in the element's own coordinates. They are centred on
        // the origin and untouched by the rotation and scale that mouth itself carries, so all
        // three poses share them.
        EXPECT_EQ(rectOf(poses[i]["bounds"]), (std::array<double, 4>{-10, -5, 20, 10}));
        EXPECT_EQ(pixelAt(baked(), poses[i], 0, 0), colours[i]) << "pose " << i + 1;
    }
    EXPECT_EQ(element(baked(), "mouth.tongue")["poses"], 0);
}

// A mirrored matrix can be split in two ways: a flip in y equals a flip in x plus a half turn. The
// expected split is the one without rotation, so glass gets scaleY -1 and mirror gets scaleX -1,
// both at 0 degrees.
TEST_F(BakeFixture, ElementTransformsSplitIntoPositionRotationAndScale) {
    const auto& mouth = element(baked(), "mouth");
    EXPECT_EQ(mouth["x"], 100);
    EXPECT_EQ(mouth["y"], 100);
    EXPECT_EQ(mouth["rotation"], 30);
    EXPECT_EQ(mouth["scaleX"], 2);
    EXPECT_EQ(mouth["scaleY"], 0.5);

    const auto& glass = element(baked(), "glass");
    EXPECT_EQ(glass["rotation"], 0);
    EXPECT_EQ(glass["scaleX"], 1);
    EXPECT_EQ(glass["scaleY"], -1);

    const auto& mirror = element(baked(), "mirror");
    EXPECT_EQ(mirror["x"], 50);
    EXPECT_EQ(mirror["rotation"], 0);
    EXPECT_EQ(mirror["scaleX"], -1);
    EXPECT_EQ(mirror["scaleY"], 1);
}

// Alpha and visibility are kept apart: ghost is invisible and still remembers its 0.25, so showing
// it later brings back the right opacity. Its sprite has to exist for the same reason.
TEST_F(BakeFixture, OpacityAndVisibilityBecomeAlphaAndVisible) {
    struct Case {
        const char* path;
        double alpha;
        bool visible;
    };
    for (const auto& c : {Case{"mirror", 0.5, true}, Case{"hidden", 1, false}, Case{"ghost", 0.25, false},
                          Case{"tinted", 1, true}}) {
        SCOPED_TRACE(c.path);
        const auto& e = element(baked(), c.path);
        EXPECT_EQ(e["alpha"], c.alpha);
        EXPECT_EQ(e["visible"], c.visible);
        EXPECT_EQ(sprites(e).size(), 1u) << "hidden elements are still baked";
    }
}

// A sprite can't be drawn both below and above a child, so the art is cut wherever a child element
// stands. Art with no child in between is merged, even when part of it sits in an art- group.
TEST_F(BakeFixture, ArtSplitsIntoOneSpritePerRunBetweenChildElements) {
    const auto& order = element(baked(), "order");
    ASSERT_THAT(itemNames(order), ElementsAre("sprite", "middle", "sprite"));
    const auto runs = sprites(order);
    EXPECT_EQ(rectOf(runs[0]["bounds"]), (std::array<double, 4>{0, 0, 10, 10}));
    // The blue rect and the art- group after the child: one run.
    EXPECT_EQ(rectOf(runs[1]["bounds"]), (std::array<double, 4>{40, 0, 30, 10}));
    // The run spans x 40 to 70. The samples at 45 and 65 hit its two shapes and the one at 55
    // falls in the gap, which shows that merging does not fill the space between them.
    EXPECT_EQ(pixelAt(baked(), runs[1], 45, 5), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(baked(), runs[1], 55, 5)[3], 0);
    EXPECT_EQ(pixelAt(baked(), runs[1], 65, 5), (std::array<int, 4>{0, 0, 255, 255}));
}

// Bounds describe the shape alone, while the rect describes the pixels. A 4-unit stroke reaches 2
// units beyond the outline, so the rect must run at least from -17 to 17 across and from -2 to
// 152.85 down.
TEST_F(BakeFixture, BoundsAreTheExactGeometryWithoutStrokes) {
    const auto mask = sprites(element(baked(), "glass.mask"));
    ASSERT_EQ(mask.size(), 1u);
    EXPECT_EQ(rectOf(mask[0]["bounds"]), (std::array<double, 4>{-15, 0, 30, 150.85}));
    // The raster does take the 4-unit stroke in.
    const auto r = rectOf(mask[0]["rect"]);
    EXPECT_LE(r[0], -17);
    EXPECT_LE(r[1], -2);
    EXPECT_GE(r[0] + r[2], 17);
    EXPECT_GE(r[1] + r[3], 152.85);
}

TEST_F(BakeFixture, EverySpriteRectIsItsUvAtPixelScaleAndHoldsItsBounds) {
    std::size_t count = 0;
    // The lambda is passed to itself because it can't refer to its own name while it is being
    // defined. An item holds either an element, which is walked into, or a sprite, which is
    // checked.
    auto check = [&](const Json& e, auto&& self) -> void {
        for (const auto& item : e["items"]) {
            if (item.contains("element")) {
                self(item["element"], self);
                continue;
            }
            SCOPED_TRACE(e["id"].get<std::string>());
            const auto rect = rectOf(item["sprite"]["rect"]), bounds = rectOf(item["sprite"]["bounds"]);
            const auto& uv = item["sprite"]["uv"];
            // At two pixels per unit, a rect 20.5 units wide needs exactly 41 atlas pixels. The
            // position may therefore fall on half units but on nothing finer, or the sprite would
            // be resampled when drawn at this scale.
            EXPECT_EQ(rect[2] * 2, uv[2].get<double>());
            EXPECT_EQ(rect[3] * 2, uv[3].get<double>());
            EXPECT_EQ(rect[0] * 2, std::round(rect[0] * 2)) << "rasters sit on the pixel grid";
            EXPECT_LE(rect[0], bounds[0]);
            EXPECT_LE(rect[1], bounds[1]);
            EXPECT_GE(rect[0] + rect[2], bounds[0] + bounds[2]);
            EXPECT_GE(rect[1] + rect[3], bounds[1] + bounds[3]);
            EXPECT_GE(uv[0].get<int>(), kGutter);
            EXPECT_GE(uv[1].get<int>(), kGutter);
            EXPECT_LE(uv[0].get<int>() + uv[2].get<int>(), baked().atlasWidth - kGutter);
            EXPECT_LE(uv[1].get<int>() + uv[3].get<int>(), baked().atlasHeight - kGutter);
            ++count;
        }
    };
    check(baked().scene["root"], check);
    // The total guards against a walk that skips branches and passes without checking them. It
    // changes whenever the fixture gains or loses a sprite.
    EXPECT_EQ(count, 17u);
}

// The samples are taken in raster pixels, not units. Row 4 lies about two units in from the top,
// clear of the transparent frame and well within a band 10 units high. Column 40 is near the
// middle of a shape 40 units wide.
TEST_F(BakeFixture, RastersAreDrawnInElementLocalCoordinates) {
    // glass has y pointing up: its level's red band (local y 0..10) comes
    // first in the raster's rows, the blue band (90..100) last.
    const auto level = sprites(element(baked(), "glass.level"));
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(rectOf(level[0]["bounds"]), (std::array<double, 4>{-20, 0, 40, 100}));
    EXPECT_EQ(pixel(baked(), level[0], 40, 4), (std::array<int, 4>{255, 0, 0, 255}));
    // Four rows up from the end mirrors the sample at the top.
    const int bottom = level[0]["uv"][3].get<int>() - 4;
    EXPECT_EQ(pixel(baked(), level[0], 40, bottom), (std::array<int, 4>{0, 0, 255, 255}));

    // The pose, flipped back, spans local y 0..100 too.
    const auto pose = sprites(element(baked(), "glass"));
    ASSERT_EQ(pose.size(), 1u);
    EXPECT_EQ(rectOf(pose[0]["bounds"]), (std::array<double, 4>{-20, 0, 40, 100}));
}

// The element's opacity is applied again when it is drawn, so it must not reach the pixels. Mirror
// has an alpha of 0.5 in the scene, yet its raster is fully opaque; otherwise it would be faded
// twice.
TEST_F(BakeFixture, AtlasHoldsStraightAlphaAndTheInheritedPaint) {
    // 50% white stays white at alpha 128, not premultiplied grey.
    const auto glass = sprites(element(baked(), "glass"));
    const auto half = pixelAt(baked(), glass[0], 0, 50);
    EXPECT_EQ(half[0], 255);
    EXPECT_EQ(half[1], 255);
    EXPECT_EQ(half[2], 255);
    // Half of 255 is 127.5, so either rounding is accepted.
    EXPECT_NEAR(half[3], 128, 1);
    // The gradient from <defs>, and the element's own fill inherited by its art.
    EXPECT_EQ(pixelAt(baked(), sprites(baked().scene["root"])[0], 10, 10), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(baked(), sprites(element(baked(), "tinted"))[0], 5, 5), (std::array<int, 4>{0, 0, 255, 255}));
    // Opacity is the element's alpha, never baked into its pixels.
    EXPECT_EQ(pixelAt(baked(), sprites(element(baked(), "mirror"))[0], 5, 5), (std::array<int, 4>{0, 0, 0, 255}));
}

// The raster has to be tight on one side and roomy on the other: tight enough not to waste atlas
// space on a thin line, large enough not to cut a blur.
TEST_F(BakeFixture, RastersHugThePaintWithATransparentFrame) {
    // A straight line: librsvg's ink rect for it reaches the element origin;
    // the raster must not.
    const auto line = sprites(element(baked(), "line"));
    ASSERT_EQ(line.size(), 1u);
    const auto r = rectOf(line[0]["rect"]);
    // The line's raster may span at most 5 units, from 27.5 to 32.5, which keeps the element
    // origin at 0 well outside it.
    EXPECT_GE(r[0], 27.5);
    EXPECT_LE(r[0] + r[2], 32.5);

    // A blur spreads past the shape: the raster grows to hold it all.
    const auto blurred = sprites(element(baked(), "blurred"));
    ASSERT_EQ(blurred.size(), 1u);
    const auto b = rectOf(blurred[0]["rect"]);
    EXPECT_LT(b[0], -14);
    EXPECT_GT(b[0] + b[2], 14);
    // Walks the outermost pixels of both rasters. Paint on this ring would mean that the raster
    // was cut too close, so every one must have an alpha of 0.
    for (const auto& s : {line[0], blurred[0]}) {
        const int w = s["uv"][2], h = s["uv"][3];
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(pixel(baked(), s, x, 0)[3], 0);
            EXPECT_EQ(pixel(baked(), s, x, h - 1)[3], 0);
        }
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(pixel(baked(), s, 0, y)[3], 0);
            EXPECT_EQ(pixel(baked(), s, w - 1, y)[3], 0);
        }
    }
}

// Empty art is not an error: the element stays in the scene without a sprite. Expecting exactly
// one warning also shows that no other part of the fixture raises one.
TEST_F(BakeFixture, ArtThatPaintsNothingGetsNoSpriteAndAWarning) {
    EXPECT_TRUE(sprites(element(baked(), "empty")).empty());
    ASSERT_EQ(baked().warnings.size(), 1u);
    EXPECT_THAT(baked().warnings[0], HasSubstr("'empty'"));
    EXPECT_THAT(baked().warnings[0], HasSubstr("paints nothing"));
}

// Wraps a fragment in a valid 100 by 100 document, so that each case below fails only for what its
// own body contains.
std::string svg(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">)" + body +
           "</svg>";
}

// Each message must name both the cause and the place, so a case lists several fragments and all
// of them have to appear. The wording between them is free to change.
TEST(BakeErrors, NameTheCauseAndWhere) {
    struct Case {
        const char* what;
        std::string document;
        std::vector<std::string> expected;  // substrings of the message
    };
    // Some expected numbers are derived. Poses 1 and 3 are two poses, so the range asked for is
    // 1..2. The huge art needs 2100*2=4200 pixels against 4096-4=4092. Each big square fits alone
    // at 2200 pixels, but two need over 4400 in either direction, so that failure appears only at
    // packing and names both elements.
    const Case cases[] = {
        {"bad XML", "<svg>\n<g>\n</svg>", {"broken.svg:3:", "not well-formed"}},
        {"not an SVG", "<html/>", {"<html>", "not <svg>"}},
        {"duplicate name among siblings",
         svg(R"svg(<g id="a"><g id="a--txt"/><g id="b--txt"/></g>)svg"),
         {"'b--txt'", "already named 'txt'"}},
        {"duplicate id", svg(R"svg(<g id="a"/><rect id="a"/>)svg"), {"'a'", "duplicate id"}},
        {"pose gap",
         svg(R"svg(<g id="eye"><g id="eye.pose1"><rect width="1" height="1"/></g>
                 <g id="eye.pose3"><rect width="1" height="1"/></g></g>)svg"),
         {"'eye'", "1..2 without gaps", "found 1, 3"}},
        {"pose numbered from zero", svg(R"svg(<g id="eye"><g id="eye.pose0"/></g>)svg"), {"'eye.pose0'", "from 1"}},
        {"pose under another element",
         svg(R"svg(<g id="eye"><g id="mouth.pose1"/></g>)svg"),
         {"'mouth.pose1'", "direct child of its element 'mouth'"}},
        {"element inside a pose",
         svg(R"svg(<g id="eye"><g id="eye.pose1"><g id="lid"/></g></g>)svg"),
         {"'lid'", "holds art only"}},
        {"element nested in art", svg(R"svg(<g id="eye"><g><g id="lid"/></g></g>)svg"), {"'lid'", "nested in art"}},
        {"unparseable transform",
         svg(R"svg(<g id="arm" transform="translate(1, x)"/>)svg"),
         {"'arm'", "translate(1, x)", "expected a number"}},
        {"unknown transform", svg(R"svg(<g id="arm" transform="turn(1)"/>)svg"), {"'arm'", "unknown function 'turn'"}},
        {"skewed transform", svg(R"svg(<g id="arm" transform="skewX(20)"/>)svg"), {"'arm'", "skews"}},
        {"skew hidden in a matrix",
         svg(R"svg(<g id="arm" transform="matrix(1 0 0.5 1 0 0)"/>)svg"),
         {"'arm'", "skews"}},
        {"text field with a gradient",
         svg(R"svg(<g id="t"><text fill="url(#g)">1</text></g>)svg"),
         {"'t'", "plain colour"}},
        {"dot in a name", svg(R"svg(<g id="a.b"/>)svg"), {"'a.b'", "may not contain '.'"}},
        {"art librsvg rejects",
         svg(R"svg(<g id="badArt"><rect width="5" height="5" ink:label="x"/></g>)svg"),
         {"'badArt'", "librsvg cannot load the art"}},
        {"art larger than an atlas",
         svg(R"svg(<g id="huge"><rect width="2100" height="10"/></g>)svg"),
         {"'huge'", "more than the 4092"}},
        {"atlas overflow",
         svg(R"svg(<g id="big1"><rect width="1100" height="1100"/></g><g id="big2"><rect width="1100" height="1100"/></g>)svg"),
         {"does not fit one 4096x4096 atlas", "'big1'", "'big2'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The document is passed as text, and the file name serves to label the messages, as
            // in "broken.svg:3:" for the closing tag on the third line that does not match.
            bake(c.document, "broken.svg");
            // Reached only when bake returns normally. The failure is recorded without leaving the
            // loop, so the remaining cases still run; an exception of an unrelated type would end
            // the whole test.
            ADD_FAILURE() << "no error";
        } catch (const BakeError& error) {
            for (const auto& expected : c.expected) EXPECT_THAT(error.what(), HasSubstr(expected));
        }
    }
}

}  // namespace
}  // namespace qwel::bake
