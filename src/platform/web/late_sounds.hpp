// Sounds that arrive after the first frame: the page fetches them once the
// game is on the screen. Until an asset is there, a playing of it runs
// unheard on the game clock (where it stands follows playbackPosition, as
// a silent output's does); when the asset arrives, a playing still under
// way goes on heard from where it stands, with the repeats it has left.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/clock.hpp"
#include "seams/sound.hpp"

namespace qwel::web {

class LateSounds final : public SoundSystem {
 public:
  // heard: the device's sound system, which may open an asset only once it
  // has arrived; lengthsMs: every asset there is, with its length.
  LateSounds(const Clock& clock, SoundSystem& heard, std::map<std::string, double, std::less<>> lengthsMs)
      : clock_(clock), heard_(heard), lengths_(std::move(lengthsMs)) {}

  std::unique_ptr<SoundInstance> makeInstance(std::string_view asset) override;
  void setVolume(double volume, double pan) override { heard_.setVolume(volume, pan); }
  void setAmbientMode() override { heard_.setAmbientMode(); }

  // The asset's file is there now: its playings under way are heard from here on.
  void arrived(std::string_view asset);
  bool hasArrived(std::string_view asset) const { return arrived_.contains(asset); }

  class Playing;

 private:
  class Instance;
  const Clock& clock_;
  SoundSystem& heard_;
  std::map<std::string, double, std::less<>> lengths_;
  std::set<std::string, std::less<>> arrived_;
  std::vector<std::weak_ptr<Playing>> waiting_;  // playings of assets not there yet
};

}  // namespace qwel::web
