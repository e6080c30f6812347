/*
 * Hands out the scripted values in order and throws RandomExhausted, giving the position of the
 * value needed, once they run out.
 */
#include "platform/sim/sim_devices.hpp"

namespace qwel::sim {

double ScriptedRandom::next() {
  if (used_ >= values_.size())
    throw RandomExhausted("the scripted random values ran out: the run needed value " + std::to_string(used_ + 1) +
                          " of " + std::to_string(values_.size()));
  return values_[used_++];
}

}  // namespace qwel::sim
