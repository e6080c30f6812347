// Loads the baked scene description (tools/bake_scene/FORMAT.md) into an
// element tree, and checks it against what a game needs of it.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/element.hpp"

namespace qwel {

class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One size class of the atlas texture: its file (relative to the
// description) and its pixels per design unit.
struct AtlasTextureClass {
  std::string file;
  double scale = 1;
};

struct LoadedScene {
  std::unique_ptr<Element> root;
  std::string atlasImage;  // the straight art at pixelScale, relative to the description
  int atlasWidth = 0;      // the atlas at pixelScale, in the units of the sprites' uv
  int atlasHeight = 0;
  double pixelScale = 1;
  std::vector<AtlasTextureClass> atlasTextures;  // smallest scale first
};

// Throws SceneError, naming the file and the offending element, when the
// description cannot be read or is malformed.
LoadedScene loadSceneFile(const std::string& path);
LoadedScene loadSceneText(std::string_view json, const std::string& nameForErrors);

// Puts the classes smallest first, as LoadedScene keeps them. Throws
// SceneError for a scale that is not a positive number and for two classes
// of one scale.
void sortAtlasClasses(std::vector<AtlasTextureClass>& classes);

// An element's natural bounds from its sprites and its children (which have theirs).
void setNaturalBoundsFromParts(Element& e);

// Limits every reader of a scene holds a description to.
inline constexpr int kMaxSceneElementDepth = 64;
inline constexpr long long kMaxScenePoses = 1000;
inline constexpr long long kMaxSceneAtlasSide = 1 << 16;

// What a game needs of a scene: dotted paths below the root, with the number
// of poses each must have (0: any).
struct RequiredElement {
  std::string path;
  int poses = 0;
};

// Throws SceneError naming every missing element and every wrong pose count.
void checkSceneContract(Element& root, const std::vector<RequiredElement>& required, const std::string& nameForErrors);

}  // namespace qwel
