// What the game needs of the designed scene: every element and child it
// reaches by name, with the poses it shows.
#pragma once

#include <vector>

#include "runtime/scene_loader.hpp"

namespace qwel {

const std::vector<RequiredElement>& gameSceneContract();

}  // namespace qwel
