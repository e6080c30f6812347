// The heard sound of a live session, opened once the first frame is out:
// making the browser's AudioContext takes tens of milliseconds, which the
// first frame does not need (no sound file is there before it, and the
// context stays suspended until the player's first touch anyway). Until it
// is open, the volume and the ambient mode the game sets are kept and given
// to it as it opens.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "seams/sound.hpp"

namespace qwel::web {

class OpenedLaterSound final : public SoundSystem {
 public:
  void open(std::unique_ptr<SoundSystem> heard) {
    heard_ = std::move(heard);
    if (volume_) heard_->setVolume(volume_->first, volume_->second);
    if (ambient_) heard_->setAmbientMode();
  }
  bool isOpen() const { return heard_ != nullptr; }

  // Only an asset that has arrived is asked for, and none is handed on
  // before the sound is open.
  std::unique_ptr<SoundInstance> makeInstance(std::string_view asset) override {
    if (!heard_) throw std::logic_error("the sound is not open yet for '" + std::string(asset) + "'");
    return heard_->makeInstance(asset);
  }
  void setVolume(double volume, double pan) override {
    volume_ = {volume, pan};
    if (heard_) heard_->setVolume(volume, pan);
  }
  void setAmbientMode() override {
    ambient_ = true;
    if (heard_) heard_->setAmbientMode();
  }

 private:
  std::unique_ptr<SoundSystem> heard_;
  std::optional<std::pair<double, double>> volume_;
  bool ambient_ = false;
};

}  // namespace qwel::web
