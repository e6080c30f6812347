// Everything the game reaches outside itself: the runtime and the platform's
// seams. Each is obtained once, before start-up, and kept for the whole run.
#pragma once

#include "runtime/element.hpp"
#include "runtime/runtime.hpp"
#include "seams/devices.hpp"
#include "seams/picture.hpp"
#include "seams/random_source.hpp"
#include "seams/services.hpp"
#include "seams/sound.hpp"
#include "seams/store.hpp"

namespace qwel {

struct GamePlatform {
  Runtime& runtime;
  Element& scene;  // the root of the loaded scene tree
  SoundSystem& sound;
  StoreOpener& stores;
  PictureLoader& pictures;
  Accelerometer& accelerometer;
  Display& display;
  Console& console;
  RandomSource& random;
  AdClient& ads;
  GameCenterClient* gameCenter;  // none where the Game Center client cannot be created
  PlayGamesClient& playGames;
  ShareSheet& share;
};

}  // namespace qwel
