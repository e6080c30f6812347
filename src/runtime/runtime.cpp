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
  // Whether the values were written at the clock's instant with no handler
  // run since: writing them again at that instant would change nothing.
  bool written = false;
  for (;;) {
    const Micros next = nextEventTime();
    if (next > t) break;
    clock_.setNow(std::max(next, clock_.now()));
    tweens_.update(clock_.now());
    const bool completed = tweens_.completeDue(clock_.now());
    const bool fired = timers_.fireDue(clock_.now());
    written = !completed && !fired;
  }
  if (written && clock_.now() == t) return;
  clock_.setNow(t);
  tweens_.update(t);
}

std::optional<double> Runtime::valueAt(const Element& e, Prop p, Micros at) const {
  if (at < clock_.now() || nextEventTime() <= at) return std::nullopt;
  return tweens_.valueAt(e, p, at);
}

}  // namespace qwel
