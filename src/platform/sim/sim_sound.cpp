#include "platform/sim/sim_sound.hpp"

#include <optional>
#include <stdexcept>

namespace qwel::sim {

namespace {

class SimPlayback final : public Playback {
 public:
  SimPlayback(const Clock& clock, SimOutput& out, std::string asset, double startMs, double lengthMs, int repeats)
      : clock_(clock), out_(out), asset_(std::move(asset)), startMs_(startMs), lengthMs_(lengthMs),
        repeats_(repeats), startedAt_(clock.now()) {}

  double positionMs() const override {
    if (stoppedAt_) return *stoppedAt_;
    return playbackPosition(startMs_, microsToMillis(clock_.now() - startedAt_), lengthMs_, repeats_);
  }
  void stop() override {
    if (stoppedAt_) return;
    stoppedAt_ = positionMs();
    out_.call("sound.stop", asset_ + " " + formatNumber(*stoppedAt_));
  }

 private:
  const Clock& clock_;
  SimOutput& out_;
  std::string asset_;
  double startMs_, lengthMs_;
  int repeats_;
  Micros startedAt_;
  std::optional<double> stoppedAt_;
};

class SimInstance final : public SoundInstance {
 public:
  SimInstance(const Clock& clock, SimOutput& out, std::string asset, double lengthMs)
      : clock_(clock), out_(out), asset_(std::move(asset)), lengthMs_(lengthMs) {}
  std::shared_ptr<Playback> play(double startMs, int repeats) override {
    out_.call("sound.play", asset_ + " " + formatNumber(startMs) + " " + std::to_string(repeats));
    return std::make_shared<SimPlayback>(clock_, out_, asset_, startMs, lengthMs_, repeats);
  }

 private:
  const Clock& clock_;
  SimOutput& out_;
  std::string asset_;
  double lengthMs_;
};

}  // namespace

SimSound::SimSound(const Clock& clock, SimOutput& out, std::map<std::string, double, std::less<>> lengthsMs)
    : clock_(clock), out_(out), lengths_(std::move(lengthsMs)) {}

std::unique_ptr<SoundInstance> SimSound::makeInstance(std::string_view asset) {
  auto it = lengths_.find(asset);
  if (it == lengths_.end()) throw std::runtime_error("there is no sound asset '" + std::string(asset) + "'");
  return std::make_unique<SimInstance>(clock_, out_, it->first, it->second);
}

void SimSound::setVolume(double volume, double /*pan*/) {
  volume_ = volume;
  out_.call("sound.volume", formatNumber(volume));
}

}  // namespace qwel::sim
