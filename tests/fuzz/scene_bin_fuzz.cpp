// scene.bin, the scene's compact baked form: any input either loads into an
// element tree or is refused with a SceneError naming the file; a loaded
// scene written again reads back to the same bytes, and its tree is checked
// against what the game needs as the web front end does.
#include <string>

#include "fuzz_support.hpp"
#include "game/scene_contract.hpp"
#include "runtime/scene_binary.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const qwel::LoadedScene scene = qwel::loadSceneBinary(qwel::fuzz::textOf(data, size), "scene.bin");
    qwel::fuzz::check(scene.root != nullptr, "a scene without a root");
    const std::string again = qwel::sceneToBinary(scene);
    qwel::fuzz::check(qwel::sceneToBinary(qwel::loadSceneBinary(again, "again")) == again,
                      "a scene that does not read back as it was written");
    qwel::checkSceneContract(*scene.root, qwel::gameSceneContract(), "scene.bin");
  } catch (const qwel::SceneError& e) {
    qwel::fuzz::check(std::string_view(e.what()).starts_with("scene.bin: "), "an error that does not name the file");
  }
  return 0;
}
