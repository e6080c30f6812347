// The sound seam: asset -> instance -> playing handle. All sound passes
// through one global volume.
#pragma once

#include <memory>
#include <string_view>

namespace qwel {

// One playing of a sound instance.
class Playback {
 public:
  virtual ~Playback() = default;
  virtual double positionMs() const = 0;  // where the playing stands in its sound
  virtual void stop() = 0;
};

// A playable instance of a sound asset.
class SoundInstance {
 public:
  virtual ~SoundInstance() = default;
  // Plays from startMs; repeats is how many more times it plays after the first.
  // The playing stays valid, and goes on, after the instance is gone.
  virtual std::shared_ptr<Playback> play(double startMs, int repeats) = 0;
};

class SoundSystem {
 public:
  virtual ~SoundSystem() = default;
  // Throws std::runtime_error naming the asset when there is no such sound.
  virtual std::unique_ptr<SoundInstance> makeInstance(std::string_view asset) = 0;
  virtual void setVolume(double volume, double pan) = 0;
  // Ambient mode: the game's sound mixes with other apps' and obeys the mute switch.
  virtual void setAmbientMode() = 0;
};

}  // namespace qwel
