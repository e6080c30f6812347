// The sound seam on OpenAL Soft.
//
// Each asset (sounds/NAME.ogg) is decoded once, on first use, into one
// buffer. A playing takes a source from a pool; repeats are the same buffer
// queued again, a few passes ahead, topped up by update(). The position is
// the source's own sample offset, so it is what is heard. A voice whose
// playing has ended (played out or stopped) goes back to the pool. All sound
// passes through the listener's gain: the one global volume.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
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
  void setVolume(double volume, double pan) override;
  // The player's sound switch, over the game's volume: muted, nothing is
  // heard whatever volume the game sets; unmuted, the game's volume holds.
  void setMuted(bool muted);
  void setAmbientMode() override {}

  // Keeps repeating playings queued and reclaims finished voices; once a frame.
  void update();
  std::size_t activeVoices() const { return active_.size(); }

  struct Sound;
  class Voice;

 private:
  AlSoundSystem(const Clock& clock, std::filesystem::path soundsDir, void* device, void* context);
  const Sound& sound(std::string_view asset);
  std::shared_ptr<Playback> play(const Sound& s, double startMs, int repeats);

  const Clock& clock_;
  std::filesystem::path dir_;
  void* device_;
  void* context_;
  std::map<std::string, std::unique_ptr<Sound>, std::less<>> sounds_;
  std::vector<unsigned> freeSources_;
  std::size_t sourcesMade_ = 0;
  std::vector<std::shared_ptr<Voice>> active_;
  std::vector<std::shared_ptr<Voice>> voices_;  // every voice made: the pool
  bool warnedPoolFull_ = false;
  double volume_ = 1;
  bool muted_ = false;
};

}  // namespace qwel::al
