#include "platform/silent/silent_sound.hpp"

#include <optional>
#include <stdexcept>
#include <vector>

namespace qwel {

namespace {

class SilentPlayback final : public Playback {
 public:
  SilentPlayback(const Clock& clock, double startMs, double lengthMs, int repeats)
      : clock_(clock), startMs_(startMs), lengthMs_(lengthMs), repeats_(repeats), startedAt_(clock.now()) {}
  // Starts again as a new playing (one nobody holds any more).
  void restart(double startMs, int repeats) {
    startMs_ = startMs;
    repeats_ = repeats;
    startedAt_ = clock_.now();
    stoppedAt_.reset();
  }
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

// Reuses the playings nobody holds any more, so that a sound played again
// and again allocates nothing.
class SilentInstance final : public SoundInstance {
 public:
  // Two playings are made with the instance: `handle = sound->play()` still
  // holds the last one while the next is asked for, so a sound replayed that
  // way (the fill sound, the doctor's voice) allocates nothing in any frame.
  SilentInstance(const Clock& clock, double lengthMs) : clock_(clock), lengthMs_(lengthMs) {
    playings_.reserve(4);
    for (int i = 0; i < 2; ++i) playings_.push_back(std::make_shared<SilentPlayback>(clock_, 0, lengthMs_, 0));
  }
  std::shared_ptr<Playback> play(double startMs, int repeats) override {
    for (const auto& p : playings_)
      if (p.use_count() == 1) {
        p->restart(startMs, repeats);
        return p;
      }
    playings_.push_back(std::make_shared<SilentPlayback>(clock_, startMs, lengthMs_, repeats));
    return playings_.back();
  }

 private:
  const Clock& clock_;
  double lengthMs_;
  std::vector<std::shared_ptr<SilentPlayback>> playings_;
};

}  // namespace

std::shared_ptr<Playback> silentPlayback(const Clock& clock, double startMs, double lengthMs, int repeats) {
  return std::make_shared<SilentPlayback>(clock, startMs, lengthMs, repeats);
}

SilentSound::SilentSound(const Clock& clock, std::map<std::string, double, std::less<>> lengthsMs)
    : clock_(clock), lengths_(std::move(lengthsMs)) {}

double SilentSound::lengthMs(std::string_view asset) const {
  auto it = lengths_.find(asset);
  if (it == lengths_.end()) throw std::runtime_error("there is no sound asset '" + std::string(asset) + "'");
  return it->second;
}

std::unique_ptr<SoundInstance> SilentSound::makeInstance(std::string_view asset) {
  return std::make_unique<SilentInstance>(clock_, lengthMs(asset));
}

}  // namespace qwel
