// The sound seam: asset -> instance -> playing handle. All sound passes
// through one global volume.
#pragma once

#include <algorithm>
#include <cmath>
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

// Where a playing stands, startMs into a sound of lengthMs played 1 + repeats
// times, elapsedMs after it began: it wraps at each repeat and rests at the end
// once the last repeat is over. Every backend that keeps time for a playing
// itself (the sim, a silent output) follows this rule.
inline double playbackPosition(double startMs, double elapsedMs, double lengthMs, int repeats) {
  if (lengthMs <= 0) return 0;
  const double start = std::fmod(std::max(0.0, startMs), lengthMs);
  const double played = start + elapsedMs;
  const double total = lengthMs * (1.0 + std::max(0, repeats));
  if (played >= total) return lengthMs;
  return std::fmod(played, lengthMs);
}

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
