// A front end for tests of the session: the sim's display, silent sound and
// stores in memory over the built assets, its event lines kept.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "game/scene_contract.hpp"
#include "platform/filestore/memory_store.hpp"
#include "platform/silent/silent_sound.hpp"
#include "platform/silent/sound_lengths.hpp"
#include "platform/sim/sim_devices.hpp"
#include "runtime/scene_loader.hpp"
#include "seams/null_devices.hpp"
#include "session/session.hpp"

namespace qwel::testing {

struct TestFront {
  TestFront() { checkSceneContract(*scene.root, gameSceneContract(), "scene"); }

  FrontEnd front() {
    return {rt,       *scene.root, sound, stores,
            pictures, display,     out,   [this](const std::string& w) { warnings.push_back(w); }};
  }
  // The event lines of one kind ("state", "console"), as written.
  std::vector<std::string> lines(const std::string& kind) const {
    std::vector<std::string> found;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);)
      if (l.find(" " + kind + ": ") != std::string::npos) found.push_back(l);
    return found;
  }

  Runtime rt;
  LoadedScene scene = loadSceneFile(QWEL_TEST_ASSET_DIR "/scene.json");
  SilentSound sound{rt.clock(), soundLengthsIn(QWEL_TEST_ASSET_DIR "/sounds")};
  MemoryStoreOpener stores;
  NullPictureLoader pictures;
  sim::SimDisplay display{{640, 960}};
  std::ostringstream out;
  std::vector<std::string> warnings;
};

}  // namespace qwel::testing
