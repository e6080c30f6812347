// The sound seam when nothing is heard (the sim, no audio device, --mute, a
// script played in the page): every playing runs silently on the game clock,
// so its position goes on as the real one would and the fill sound still
// resumes where it stopped. Every front end has this one playing, so a run
// heard by no one keeps the same positions (and _pausa) everywhere.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "runtime/clock.hpp"
#include "seams/sound.hpp"

namespace qwel {

class SilentSound final : public SoundSystem {
 public:
  // lengthsMs: every asset there is, with its length in ms.
  SilentSound(const Clock& clock, std::map<std::string, double, std::less<>> lengthsMs);
  std::unique_ptr<SoundInstance> makeInstance(std::string_view asset) override;
  // The asset's length; throws std::runtime_error naming it when there is no such sound.
  double lengthMs(std::string_view asset) const;
  void setVolume(double, double) override {}
  void setAmbientMode() override {}

 private:
  const Clock& clock_;
  std::map<std::string, double, std::less<>> lengths_;
};

// A playing that nothing hears: its position follows the clock through the
// repeats, and rests at the end once they are over.
std::shared_ptr<Playback> silentPlayback(const Clock& clock, double startMs, double lengthMs, int repeats);

}  // namespace qwel
