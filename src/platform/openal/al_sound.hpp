// The sound seam on OpenAL Soft.
//
// Each short asset (sounds/NAME.ogg) is decoded once into one buffer: ahead,
// between frames, or whole on its first playing if that comes sooner; a long
// one is streamed. A playing takes a source from a pool; repeats are the same buffer
// queued again, a few passes ahead, topped up by update(). The position is
// the source's own sample offset, so it is what is heard. A voice whose
// playing has ended (played out or stopped) goes back to the pool. All sound
// passes through the listener's gain: the one global volume.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/clock.hpp"
#include "seams/sound.hpp"

namespace qwel::al {

class AlSoundSystem final : public SoundSystem {
 public:
  // Opens the default audio device. Nothing when there is none; why says
  // what failed.
  static std::unique_ptr<AlSoundSystem> open(const Clock& clock, std::filesystem::path soundsDir, std::string& why);
  ~AlSoundSystem() override;
  AlSoundSystem(const AlSoundSystem&) = delete;
  AlSoundSystem& operator=(const AlSoundSystem&) = delete;

  std::unique_ptr<SoundInstance> makeInstance(std::string_view asset) override;
  // The asset's mono samples (-1..1) made elsewhere, in place of its file:
  // kept as the buffer a decoded file would have given. An asset already
  // decoded keeps what it has; no samples change nothing.
  void give(std::string_view asset, int rate, std::span<const float> samples);
  void setVolume(double volume, double pan) override;
  // The player's sound switch, over the game's volume: muted, nothing is
  // heard whatever volume the game sets; unmuted, the game's volume holds.
  void setMuted(bool muted);
  void setAmbientMode() override {}

  // Keeps repeating playings queued and reclaims finished voices; once a frame.
  void update();
  // Decodes the short sounds made so far, for about budget at most; between
  // frames, so that no frame (the first above all) waits for a decoder. A
  // sound played before it is decoded is decoded whole then.
  void decodeAhead(std::chrono::microseconds budget);
  bool decodingAhead() const { return !undecoded_.empty(); }
  std::size_t activeVoices() const { return active_.size(); }

  struct Sound;
  class Voice;

 private:
  AlSoundSystem(const Clock& clock, std::filesystem::path soundsDir, void* device, void* context);
  Sound& sound(std::string_view asset);
  std::shared_ptr<Playback> play(Sound& s, double startMs, int repeats);

  const Clock& clock_;
  std::filesystem::path dir_;
  void* device_;
  void* context_;
  std::map<std::string, std::unique_ptr<Sound>, std::less<>> sounds_;
  std::vector<Sound*> undecoded_;  // in the order they were made
  std::vector<unsigned> freeSources_;
  std::size_t sourcesMade_ = 0;
  std::vector<std::shared_ptr<Voice>> active_;
  std::vector<std::shared_ptr<Voice>> voices_;  // every voice made: the pool
  bool warnedPoolFull_ = false;
  double volume_ = 1;
  bool muted_ = false;
};

}  // namespace qwel::al
