// scene.json, the baked scene description: any input either loads into an
// element tree or is refused with a SceneError naming the file; a loaded
// tree is checked against what the game needs as the front ends do.
#include <string>

#include "fuzz_support.hpp"
#include "game/scene_contract.hpp"
#include "runtime/scene_loader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const qwel::LoadedScene scene = qwel::loadSceneText(qwel::fuzz::textOf(data, size), "scene.json");
    qwel::fuzz::check(scene.root != nullptr, "a scene without a root");
    qwel::fuzz::check(scene.atlasWidth >= 0 && scene.atlasHeight >= 0, "an atlas of negative size");
    qwel::checkSceneContract(*scene.root, qwel::gameSceneContract(), "scene.json");
  } catch (const qwel::SceneError& e) {
    qwel::fuzz::check(std::string_view(e.what()).starts_with("scene.json: "), "an error that does not name the file");
  }
  return 0;
}
