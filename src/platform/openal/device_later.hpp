// The sound seam with its audio device opened after the first frame, so that
// opening it (probing the outputs, starting the mixer) does not hold the
// window back. Until then every playing runs unheard on the game clock, as
// a silent output's; when the device opens, a playing still under way goes
// on heard from where it stands, with the repeats it has left, and every
// later playing is the device's own. With no device it stays silent.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/openal/al_sound.hpp"
#include "platform/silent/silent_sound.hpp"
#include "runtime/clock.hpp"
#include "seams/sound.hpp"

namespace qwel::al {

class DeviceLater final : public SoundSystem {
 public:
  // Opens the device, or gives nothing and says why.
  using Opener = std::function<std::unique_ptr<SoundSystem>(std::string& why)>;
  // lengthsMs: every asset there is, with its length in ms.
  DeviceLater(const Clock& clock, std::map<std::string, double, std::less<>> lengthsMs, Opener open);
  ~DeviceLater() override;

  std::unique_ptr<SoundInstance> makeInstance(std::string_view asset) override;
  void setVolume(double volume, double pan) override;
  void setAmbientMode() override;

  // Opens the device (once): true when it is heard; else why says what
  // failed, and the game goes on silently.
  bool open(std::string& why);
  // The device's sound system, once open; nothing before or without one.
  SoundSystem* heard() const { return heard_.get(); }

  class Instance;
  class Playing;

 private:
  const Clock& clock_;
  SilentSound silent_;
  Opener opener_;
  bool opened_ = false;
  std::unique_ptr<SoundSystem> heard_;
  std::vector<Instance*> instances_;  // alive, in the order they were made
  bool volumeSet_ = false, ambient_ = false;
  double volume_ = 1, pan_ = 0;
};

}  // namespace qwel::al
