#include "platform/sim/sim_sound.hpp"

#include <optional>
#include <stdexcept>

namespace qwel::sim {

namespace {

class SimPlayback final : public Playback {
 public:
  SimPlayback(const Clock& clock, double startMs, double lengthMs, int repeats)
      : clock_(clock), startMs_(startMs), lengthMs_(lengthMs), repeats_(repeats), startedAt_(clock.now()) {}

  double positionMs() const override {
    if (stoppedAt_) return *stoppedAt_;
    return playbackPosition(startMs_, microsToMillis(clock_.now() - startedAt_), lengthMs_, repeats_);
  }
  void stop() override {
    if (!stoppedAt_) stoppedAt_ = positionMs();
  }

 private:
  const Clock& clock_;
  double startMs_, lengthMs_;
  int repeats_;
  Micros startedAt_;
  std::optional<double> stoppedAt_;
};

class SimInstance final : public SoundInstance {
 public:
  SimInstance(const Clock& clock, double lengthMs) : clock_(clock), lengthMs_(lengthMs) {}
  std::shared_ptr<Playback> play(double startMs, int repeats) override {
    return std::make_shared<SimPlayback>(clock_, startMs, lengthMs_, repeats);
  }

 private:
  const Clock& clock_;
  double lengthMs_;
};

}  // namespace

SimSound::SimSound(const Clock& clock, std::map<std::string, double, std::less<>> lengthsMs)
    : clock_(clock), lengths_(std::move(lengthsMs)) {}

std::unique_ptr<SoundInstance> SimSound::makeInstance(std::string_view asset) {
  auto it = lengths_.find(asset);
  if (it == lengths_.end()) throw std::runtime_error("there is no sound asset '" + std::string(asset) + "'");
  return std::make_unique<SimInstance>(clock_, it->second);
}

}  // namespace qwel::sim
