#include "runtime/runtime.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qwel {

Runtime::Runtime() : tweens_(clock_), timers_(clock_) {}

Micros Runtime::nextEventTime() const { return std::min(tweens_.nextEventTime(), timers_.nextDue()); }

void Runtime::advanceTo(Micros t) {
  if (t < clock_.now())
    throw std::logic_error("the clock cannot go back (" + std::to_string(t) + " < " + std::to_string(clock_.now()) + ")");
  for (;;) {
    const Micros next = nextEventTime();
    if (next > t) break;
    clock_.setNow(std::max(next, clock_.now()));
    tweens_.update(clock_.now());
    tweens_.completeDue(clock_.now());
    timers_.fireDue(clock_.now());
  }
  clock_.setNow(t);
  tweens_.update(t);
}

}  // namespace qwel
