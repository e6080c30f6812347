// The sim's sound: nothing is heard, and a playing's position follows the
// virtual clock through the sound's length.
#pragma once

#include <map>
#include <string>

#include "runtime/clock.hpp"
#include "seams/sound.hpp"

namespace qwel::sim {

class SimSound final : public SoundSystem {
 public:
  // lengthsMs: every playable asset and its length in ms.
  SimSound(const Clock& clock, std::map<std::string, double, std::less<>> lengthsMs);
  std::unique_ptr<SoundInstance> makeInstance(std::string_view asset) override;
  void setVolume(double volume, double) override { volume_ = volume; }
  void setAmbientMode() override {}
  double volume() const { return volume_; }

 private:
  const Clock& clock_;
  std::map<std::string, double, std::less<>> lengths_;
  double volume_ = 1;
};

}  // namespace qwel::sim
