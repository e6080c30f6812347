// Everything the game reaches outside itself: the runtime, the platform's
// seams and the listener of its events. Each is obtained once, before start-up, and kept for the whole run;
// where a platform lacks a service its null object stands in, never a null pointer.
#pragma once

#include "game/game_events.hpp"
#include "runtime/element.hpp"
#include "runtime/runtime.hpp"
#include "seams/devices.hpp"
#include "seams/picture.hpp"
#include "seams/random_source.hpp"
#include "seams/services.hpp"
#include "seams/sound.hpp"
#include "seams/store.hpp"

namespace qwel {

// The seams' implementations a front end brings.
struct GameSeams {
  SoundSystem& sound;
  StoreOpener& stores;
  PictureLoader& pictures;
  Accelerometer& accelerometer;
  Display& display;
  Console& console;
  RandomSource& random;
  AdClient& ads;
  GameCenterClient& gameCenter;  // a null client where there is none: not supported
  PlayGamesClient& playGames;
  ShareSheet& share;
};

struct GamePlatform : GameSeams {
  Runtime& runtime;
  Element& scene;      // the root of the loaded scene tree
  GameEvents& events;  // hears what happens in the game (game_events.hpp)
};

}  // namespace qwel
