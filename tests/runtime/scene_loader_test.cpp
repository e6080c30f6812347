// Loading a baked scene description and checking it against what a game needs.
#include <gtest/gtest.h>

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
    try {
      loadSceneText(c.text, "broken.json");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("broken.json"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(loadSceneFile("/nonexistent/scene.json"), SceneError);
}

}  // namespace
}  // namespace qwel
