// Loading a baked scene description and checking it against what a game needs.
#include <gtest/gtest.h>

#include <string>

#include "runtime/scene_loader.hpp"

namespace qwel {
namespace {

constexpr const char* kScene = R"({
  "format": "qwel-scene/1", "design": [640, 960], "pixelScale": 2,
  "atlas": {"image": "atlas.png", "size": [256, 128]},
  "root": {"name": "GameScene", "items": [
    {"element": {"name": "glass", "x": 320, "y": 750, "scaleY": -1, "poses": 2, "items": [
      {"sprite": {"pose": 1, "rect": [-50, -1, 100, 502], "bounds": [-50, 0, 100, 500], "uv": [0, 0, 200, 1004]}},
      {"sprite": {"pose": 2, "rect": [-60, -1, 120, 502], "bounds": [-60, 0, 120, 500], "uv": [0, 0, 240, 1004]}},
      {"element": {"name": "surface", "y": -6, "items": [
        {"element": {"name": "_mask", "items": [
          {"sprite": {"pose": 0, "rect": [-40, -1, 80, 153], "bounds": [-40, 0, 80, 150.85], "uv": [0, 0, 160, 306]}}]}}]}}]}},
    {"element": {"name": "label", "items": [
      {"element": {"name": "txt", "text": {"value": "12", "fontSize": 40, "fill": 16777215, "anchor": "middle"}}}]}}
  ]}
})";

TEST(SceneLoader, BuildsTheTreeWithTransformsPosesAndNaturalSizes) {
  const LoadedScene s = loadSceneText(kScene, "scene.json");
  Element& glass = s.root->child("glass");
  EXPECT_EQ(glass.poseCount(), 2);
  EXPECT_EQ(glass.pose(), 1);
  EXPECT_DOUBLE_EQ(glass.x(), 320);
  EXPECT_DOUBLE_EQ(glass.scaleY(), -1);
  // The first pose's art (0..500) and the surface below it (from -6) make the
  // size; the flip does not make it negative.
  EXPECT_DOUBLE_EQ(glass.height(), 506);
  EXPECT_DOUBLE_EQ(glass.width(), 100);
  Element* mask = s.root->findPath("glass.surface._mask");
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->path(), "glass.surface._mask");
  EXPECT_DOUBLE_EQ(mask->height(), 150.85);
  mask->setHeight(350);
  EXPECT_DOUBLE_EQ(mask->height(), 350);
  Element& txt = s.root->child("label").child("txt");
  ASSERT_TRUE(txt.isTextField());
  EXPECT_EQ(txt.text(), "12");
  EXPECT_EQ(txt.textStyle()->anchor, TextStyle::Anchor::Middle);
  EXPECT_EQ(s.atlasImage, "atlas.png");
}

TEST(SceneLoader, TheContractCheckNamesEveryMissingElementAndWrongPoseCount) {
  const LoadedScene s = loadSceneText(kScene, "scene.json");
  try {
    checkSceneContract(*s.root,
                       {{"glass", 4}, {"glass.surface._mask", 0}, {"glass.liquid", 0}, {"doc.head.mouth", 4}},
                       "scene.json");
    FAIL() << "an incomplete scene passed the check";
  } catch (const SceneError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("scene.json"), std::string::npos) << msg;
    EXPECT_NE(msg.find("glass.liquid"), std::string::npos) << msg;
    EXPECT_NE(msg.find("doc.head.mouth"), std::string::npos) << msg;
    EXPECT_NE(msg.find("glass (has 2 poses, needs 4)"), std::string::npos) << msg;
    EXPECT_EQ(msg.find("_mask"), std::string::npos) << msg;
  }
  EXPECT_NO_THROW(checkSceneContract(*s.root, {{"glass", 2}, {"label.txt", 0}}, "scene.json"));
}

// The message of the SceneError loading text gives; "accepted" when none.
std::string errorLoading(const std::string& text, const std::string& name) {
  try {
    loadSceneText(text, name);
  } catch (const SceneError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(SceneLoader, BrokenDescriptionsGiveClearErrors) {
  struct Case {
    const char* text;
    const char* mentions;
  };
  const Case cases[] = {
      {"{not json", "broken.json"},
      {R"({"format": "other"})", "qwel-scene/1"},
      {R"({"format": "qwel-scene/1"})", "root"},
      {R"({"format": "qwel-scene/1", "root": {"name": "GameScene", "items": [{"element": {"name": "a",
          "items": [{"sprite": {"pose": 0, "rect": [0, 0, 1]}}]}}]}})",
       "element 'a'"},
      {R"({"format": "qwel-scene/1", "root": {"name": "GameScene", "items": [{"element": {"name": "a",
          "items": [{"sprite": {"pose": 3, "rect": [0,0,1,1], "bounds": [0,0,1,1], "uv": [0,0,1,1]}}]}}]}})",
       "pose 3"},
  };
  for (const Case& c : cases) {
    const std::string error = errorLoading(c.text, "broken.json");
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << "\n" << error;
    EXPECT_NE(error.find("broken.json"), std::string::npos) << error;
  }
  EXPECT_THROW(loadSceneFile("/nonexistent/scene.json"), SceneError);
}

// An element of `fields` in an otherwise well-formed description.
std::string sceneWith(const std::string& fields, const std::string& atlas = R"({"image": "a.png", "size": [4, 4]})") {
  return R"({"format": "qwel-scene/1", "atlas": )" + atlas +
         R"(, "root": {"name": "GameScene", "items": [{"element": {"name": "e", )" + fields + "}}]}}";
}

TEST(SceneLoader, NumbersThatNoIntHoldsAreRefusedNamingTheKeyAndValue) {
  struct Case {
    std::string text;
    const char* mentions;
  };
  const Case cases[] = {
      {sceneWith(R"("poses": 1e10)"), "element 'e': 'poses' must be a whole number from 0 to 1000, not 10000000000.0"},
      {sceneWith(R"("poses": -1)"), "'poses' must be a whole number from 0 to 1000, not -1"},
      {sceneWith(R"("poses": 2.5)"), "'poses' must be a whole number from 0 to 1000, not 2.5"},
      {sceneWith(R"("poses": "2")"), "'poses' must be a whole number from 0 to 1000, not \"2\""},
      {sceneWith(R"("items": [{"sprite": {"pose": 1e300, "rect": [0,0,1,1], "bounds": [0,0,1,1], "uv": [0,0,1,1]}}])"),
       "'pose' must be a whole number"},
      {sceneWith(R"("text": {"value": "0", "fill": 1.5e10})"), "'fill' must be a whole number from 0 to 16777215, not 15000000000.0"},
      {sceneWith(R"("text": {"value": "0", "stroke": -1})"), "'stroke' must be a whole number from 0 to 16777215, not -1"},
      {sceneWith(R"("text": {"value": "0", "weight": 1e10})"), "'weight' must be a whole number from 1 to 1000, not 10000000000.0"},
      {sceneWith(R"("x": 0)", R"({"image": "a.png", "size": [1e10, 1]})"), "'size' must be a whole number from 0 to 65536, not 10000000000.0"},
      {sceneWith(R"("x": 0)", R"({"image": "a.png", "size": [4]})"), "the atlas 'size' must be [W, H]"},
      {sceneWith(R"("items": {"sprite": 1})"), "'items' must be a list"},
  };
  for (const Case& c : cases) {
    const std::string error = errorLoading(c.text, "scene.json");
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << "\n" << error;
    EXPECT_EQ(error.rfind("scene.json: ", 0), 0u) << error;
  }
  // Whole numbers written with an exponent or a fraction of zero are whole.
  const LoadedScene s = loadSceneText(sceneWith(R"("poses": 3e0, "text": {"value": "0", "fill": 255.0})"), "scene.json");
  EXPECT_EQ(s.root->child("e").poseCount(), 3);
  EXPECT_EQ(s.root->child("e").textStyle()->fill, 255u);
}

TEST(SceneLoader, AtlasClassesComeSmallestFirstAndEachScaleOnce) {
  const auto atlasOf = [](const std::string& textures) {
    return R"({"image": "a.png", "size": [4, 4], "textures": [)" + textures + "]}";
  };
  const LoadedScene s = loadSceneText(
      sceneWith(R"("x": 0)", atlasOf(R"({"file": "b.tex", "scale": 2}, {"file": "c.tex", "scale": 1.25},
                                        {"file": "a.tex", "scale": 1})")),
      "scene.json");
  ASSERT_EQ(s.atlasTextures.size(), 3u);
  EXPECT_EQ(s.atlasTextures[0].file, "a.tex");
  EXPECT_EQ(s.atlasTextures[1].file, "c.tex");
  EXPECT_EQ(s.atlasTextures[2].file, "b.tex");
  // A loader picks a class by its scale: two of one scale are a broken scene,
  // as is a scale that no screen can be covered by.
  struct Case {
    const char* textures;
    const char* mentions;
  };
  const Case cases[] = {
      {R"({"file": "a.tex", "scale": 2}, {"file": "b.tex", "scale": 1}, {"file": "c.tex", "scale": 2})",
       "the atlas textures 'a.tex' and 'c.tex' have the same scale"},
      {R"({"file": "a.tex", "scale": 0})", "the atlas texture 'a.tex' has a scale that is not a positive number"},
      {R"({"file": "a.tex", "scale": -1})", "'a.tex' has a scale that is not a positive number"},
  };
  for (const Case& c : cases) {
    const std::string error = errorLoading(sceneWith(R"("x": 0)", atlasOf(c.textures)), "scene.json");
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.textures << "\n" << error;
    EXPECT_EQ(error.rfind("scene.json: ", 0), 0u) << error;
  }
}

// A chain of `depth` elements, each the only child of the one above.
std::string nestedScene(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += R"({"element": {"name": "n)" + std::to_string(i) + R"(", "items": [)";
    close += "]}}";
  }
  return R"({"format": "qwel-scene/1", "root": {"name": "GameScene", "items": [)" + open + close + "]}}";
}

TEST(SceneLoader, DeepNestingIsRefusedWithAClearErrorBeforeItCostsMemoryOrStack) {
  // What a real scene nests reads; one level more than the cap does not,
  // and the error names the element where it stops.
  EXPECT_NO_THROW(loadSceneText(nestedScene(64), "scene.json"));
  const std::string error = errorLoading(nestedScene(65), "scene.json");
  EXPECT_NE(error.find("elements are nested deeper than 64 levels"), std::string::npos) << error;
  EXPECT_NE(error.find(".n64'"), std::string::npos) << error;
  // Thousands of levels are refused while parsing, before any tree is built
  // (each level once copied its whole subtree: quadratic memory, then a
  // stack overflow).
  for (const std::string& text : {nestedScene(5000), std::string(200000, '[') + std::string(200000, ']')})
    EXPECT_NE(errorLoading(text, "scene.json").find("nested deeper than"), std::string::npos);
  // Brackets in a text (an escaped quote before them) are no nesting.
  const std::string brackets(300, '[');
  const LoadedScene s = loadSceneText(sceneWith(R"("text": {"value": "\")" + brackets + R"("})"), "scene.json");
  EXPECT_EQ(s.root->child("e").text(), "\"" + brackets);
}

}  // namespace
}  // namespace qwel
