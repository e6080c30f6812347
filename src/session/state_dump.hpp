// The `state:` line of qwel-sim: the game's state record, every element of
// the scene contract, the labels and the tween counts, as one line of JSON.
#pragma once

#include <string>

#include "game/game_scene.hpp"

namespace qwel {

std::string stateJson(const GameScene& game, const Runtime& rt);

}  // namespace qwel
