#include "platform/openal/device_later.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qwel::al {

// A playing asked for before the device opened: a silent playing on the
// clock until then, after it the device's for what is left of it.
class DeviceLater::Playing final : public Playback {
 public:
  Playing(std::shared_ptr<Playback> unheard, Micros began, double startMs, int repeats)
      : unheard_(std::move(unheard)), began_(began), startMs_(startMs), repeats_(std::max(0, repeats)) {}

  double positionMs() const override { return (heard_ ? heard_ : unheard_)->positionMs(); }
  void stop() override {
    stopped_ = true;
    unheard_->stop();
    if (heard_) heard_->stop();
  }

  // Goes on through instance at now from where it stands, if anything is left.
  void handTo(SoundInstance& instance, Micros now, double lengthMs) {
    if (stopped_ || lengthMs <= 0) return;
    const double played = std::fmod(std::max(0.0, startMs_), lengthMs) + microsToMillis(now - began_);
    const double passes = std::floor(played / lengthMs);
    if (passes > repeats_) return;  // over
    heard_ = instance.play(played - passes * lengthMs, repeats_ - static_cast<int>(passes));
  }

 private:
  std::shared_ptr<Playback> unheard_, heard_;
  Micros began_;
  double startMs_;
  int repeats_;
  bool stopped_ = false;
};

// One asset's instance: its playings are the waiting kind until the device
// has opened, then the device's (or the silent output's) own.
class DeviceLater::Instance final : public SoundInstance {
 public:
  Instance(DeviceLater& owner, std::string asset)
      : owner_(&owner), asset_(std::move(asset)), unheard_(owner.silent_.makeInstance(asset_)) {
    owner_->instances_.push_back(this);
  }
  ~Instance() override {
    if (owner_ != nullptr) std::erase(owner_->instances_, this);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  std::shared_ptr<Playback> play(double startMs, int repeats) override {
    if (inner_) return inner_->play(startMs, repeats);
    auto p = std::make_shared<Playing>(unheard_->play(startMs, repeats), owner_->clock_.now(), startMs, repeats);
    waiting_.push_back(p);
    return p;
  }

  // The device has opened (or failed to: silent then): from now on it plays.
  void settle(SoundSystem& output) {
    inner_ = output.makeInstance(asset_);
    const double length = owner_->silent_.lengthMs(asset_);
    for (const auto& p : waiting_) p->handTo(*inner_, owner_->clock_.now(), length);
    waiting_.clear();
  }
  void orphan() { owner_ = nullptr; }

 private:
  DeviceLater* owner_;
  std::string asset_;
  std::unique_ptr<SoundInstance> unheard_, inner_;
  // The playings made before, held here too: one whose handle the game let
  // go (the music's) still goes on heard, as a device's playing would.
  std::vector<std::shared_ptr<Playing>> waiting_;
};

DeviceLater::DeviceLater(const Clock& clock, std::map<std::string, double, std::less<>> lengthsMs, Opener open)
    : clock_(clock), silent_(clock, std::move(lengthsMs)), opener_(std::move(open)) {}

DeviceLater::~DeviceLater() {
  for (Instance* i : instances_) i->orphan();
}

std::unique_ptr<SoundInstance> DeviceLater::makeInstance(std::string_view asset) {
  if (opened_) return (heard_ ? *heard_ : static_cast<SoundSystem&>(silent_)).makeInstance(asset);
  return std::make_unique<Instance>(*this, std::string(asset));  // throws for an asset there is not
}

void DeviceLater::setVolume(double volume, double pan) {
  volumeSet_ = true;
  volume_ = volume;
  pan_ = pan;
  if (heard_) heard_->setVolume(volume, pan);
}

void DeviceLater::setAmbientMode() {
  ambient_ = true;
  if (heard_) heard_->setAmbientMode();
}

bool DeviceLater::open(std::string& why) {
  if (opened_) return heard_ != nullptr;
  opened_ = true;
  heard_ = opener_(why);
  if (heard_) {
    if (ambient_) heard_->setAmbientMode();
    if (volumeSet_) heard_->setVolume(volume_, pan_);
  }
  SoundSystem& output = heard_ ? *heard_ : static_cast<SoundSystem&>(silent_);
  for (Instance* i : instances_) i->settle(output);
  return heard_ != nullptr;
}

}  // namespace qwel::al
