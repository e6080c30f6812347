// Everything the game reaches outside itself: the runtime and the platform's
// seams. Each is obtained once, before start-up, and kept for the whole run.
#pragma once

#include "platform/devices.hpp"
#include "platform/picture.hpp"
#include "platform/random_source.hpp"
#include "platform/services.hpp"
#include "platform/sound.hpp"
#include "platform/store.hpp"
#include "runtime/element.hpp"
#include "runtime/runtime.hpp"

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
