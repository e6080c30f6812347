// The lamp sways with the device's tilt, one 0.3 s step at a time.
#include "game/game_scene.hpp"

namespace qwel {

// A reading is dropped while the lamp moves. A sway held by a release's
// pause-all does not count as moving: the lamp keeps following the tilt
// between presses, and the new sway takes the rotation over from the held one.
void GameScene::onAccUpdate(const AccelerometerReading& reading) {
  if (tweens_.isTweened(luce, false)) return;
  tweens_.to(luce, Prop::Rotation, reading.x * 30, 0.3);
}

}  // namespace qwel
