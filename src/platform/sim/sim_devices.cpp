#include "platform/sim/sim_devices.hpp"

namespace qwel::sim {

bool SimPictureLoader::finish(bool loaded) {
  if (pending_.empty()) return false;
  Pending p = std::move(pending_.front());
  pending_.erase(pending_.begin());
  if (loaded && p.onComplete) {
    // The sim has no pixels to read; the picture is named by its file.
    Picture pic = Picture::blank(512, 512);
    pic.source = p.path;
    p.onComplete(pic);
  }
  return true;
}

double ScriptedRandom::next() {
  if (used_ >= values_.size())
    throw RandomExhausted("the scripted random values ran out: the run needed value " + std::to_string(used_ + 1) +
                          " of " + std::to_string(values_.size()));
  return values_[used_++];
}

}  // namespace qwel::sim
