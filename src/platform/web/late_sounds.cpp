#include "platform/web/late_sounds.hpp"

#include <cmath>
#include <stdexcept>

#include "seams/micros.hpp"

namespace qwel::web {

class LateSounds::Playing final : public Playback {
 public:
  Playing(const Clock& clock, std::string asset, double lengthMs, double startMs, int repeats)
      : clock_(clock), asset_(std::move(asset)), lengthMs_(lengthMs), startMs_(startMs), repeats_(repeats),
        began_(clock.now()) {}

  double positionMs() const override {
    if (heard_) return heard_->positionMs();
    if (stopped_) return stoppedAt_;  // where the stop left it
    return playbackPosition(startMs_, elapsedMs(), lengthMs_, repeats_);
  }
  void stop() override {
    if (stopped_) return;
    stoppedAt_ = positionMs();
    if (heard_) heard_->stop();
    stopped_ = true;
  }

  // Hands the rest of the playing to the heard sound, if any is left.
  void hear(SoundSystem& heard) {
    if (stopped_ || heard_ || lengthMs_ <= 0) return;
    const double played = std::fmod(std::max(0.0, startMs_), lengthMs_) + elapsedMs();
    const double passes = std::floor(played / lengthMs_);
    if (passes > repeats_) return;  // over: nothing left to hear
    heardInstance_ = heard.makeInstance(asset_);
    heard_ = heardInstance_->play(played - passes * lengthMs_, repeats_ - static_cast<int>(passes));
  }
  const std::string& asset() const { return asset_; }

 private:
  double elapsedMs() const { return static_cast<double>(clock_.now() - began_) / 1000.0; }

  const Clock& clock_;
  std::string asset_;
  double lengthMs_, startMs_;
  int repeats_;
  Micros began_;
  bool stopped_ = false;
  double stoppedAt_ = 0;
  std::unique_ptr<SoundInstance> heardInstance_;
  std::shared_ptr<Playback> heard_;
};

class LateSounds::Instance final : public SoundInstance {
 public:
  Instance(LateSounds& owner, std::string asset, double lengthMs)
      : owner_(owner), asset_(std::move(asset)), lengthMs_(lengthMs) {}
  std::shared_ptr<Playback> play(double startMs, int repeats) override {
    auto p = std::make_shared<Playing>(owner_.clock_, asset_, lengthMs_, startMs, repeats);
    if (owner_.hasArrived(asset_))
      p->hear(owner_.heard_);
    else
      owner_.waiting_.push_back(p);
    return p;
  }

 private:
  LateSounds& owner_;
  std::string asset_;
  double lengthMs_;
};

std::unique_ptr<SoundInstance> LateSounds::makeInstance(std::string_view asset) {
  if (hasArrived(asset)) return heard_.makeInstance(asset);
  const auto it = lengths_.find(asset);
  if (it == lengths_.end()) throw std::runtime_error("there is no sound asset '" + std::string(asset) + "'");
  return std::make_unique<Instance>(*this, std::string(asset), it->second);
}

void LateSounds::arrived(std::string_view asset) {
  arrived_.emplace(asset);
  std::vector<std::weak_ptr<Playing>> still;
  for (const std::weak_ptr<Playing>& w : waiting_) {
    const std::shared_ptr<Playing> p = w.lock();
    if (!p) continue;  // gone: nobody listens
    if (p->asset() == asset)
      p->hear(heard_);
    else
      still.push_back(w);
  }
  waiting_ = std::move(still);
}

}  // namespace qwel::web
