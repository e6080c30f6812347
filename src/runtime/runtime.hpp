// The discrete-event core every front end drives: one clock, the tweens, the
// timers and input dispatch, on one thread.
//
// advanceTo(t) runs everything due up to and including t, each at its own
// instant and in time order. At one instant the order is: tween values
// updated (running tweens, then tweens whose delay ends, in request order),
// then tween completions in request order, then timers in creation order.
// An input or notice stamped t is dispatched after advanceTo(t), so everything
// due at t has already run when it arrives.
#pragma once

#include <functional>
#include <optional>

#include "runtime/clock.hpp"
#include "runtime/input.hpp"
#include "runtime/timers.hpp"
#include "runtime/tween.hpp"

namespace qwel {

class Runtime {
 public:
  Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Micros now() const { return clock_.now(); }
  const Clock& clock() const { return clock_; }
  Tweens& tweens() { return tweens_; }
  const Tweens& tweens() const { return tweens_; }
  Timers& timers() { return timers_; }
  Input& input() { return input_; }

  // Runs everything due up to and including t; t must not lie in the past.
  void advanceTo(Micros t);
  // The instant of the next scheduled event, or kNever.
  Micros nextEventTime() const;
  // The value e's property p will read after advanceTo(at), found without
  // running anything; nothing when an event comes first (up to and including
  // `at`) or when it cannot be told without running the tweens.
  std::optional<double> valueAt(const Element& e, Prop p, Micros at) const;
  static constexpr Micros kNever = INT64_MAX;

  // The app's activation notices.
  void onActivated(std::function<void()> h) { onActivated_ = std::move(h); }
  void onDeactivated(std::function<void()> h) { onDeactivated_ = std::move(h); }
  void activated() {
    if (onActivated_) onActivated_();
  }
  void deactivated() {
    if (onDeactivated_) onDeactivated_();
  }

 private:
  Clock clock_;
  Tweens tweens_;
  Timers timers_;
  Input input_;
  std::function<void()> onActivated_;
  std::function<void()> onDeactivated_;
};

}  // namespace qwel
