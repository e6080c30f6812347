// Devices and outputs that are not there: a console that keeps nothing, an
// accelerometer that never reads, a picture loader whose loads never end by
// themselves and a sound that nobody hears and whose playings stand still.
#pragma once

#include "seams/devices.hpp"
#include "seams/picture.hpp"
#include "seams/sound.hpp"

namespace qwel {

class NullConsole final : public Console {
 public:
  void log(std::string_view) override {}
};

class NullAccelerometer final : public Accelerometer {
 public:
  void start(std::function<void(const AccelerometerReading&)>) override {}
};

class NullPictureLoader final : public PictureLoader {
 public:
  void load(std::string_view, std::function<void(const Picture&)>) override {}
};

class NullPlayback final : public Playback {
 public:
  double positionMs() const override { return 0; }
  void stop() override {}
};

class NullSoundInstance final : public SoundInstance {
 public:
  std::shared_ptr<Playback> play(double, int) override { return std::make_shared<NullPlayback>(); }
};

class NullSound final : public SoundSystem {
 public:
  std::unique_ptr<SoundInstance> makeInstance(std::string_view) override {
    return std::make_unique<NullSoundInstance>();
  }
  void setVolume(double, double) override {}
  void setAmbientMode() override {}
};

}  // namespace qwel
