// Repeating timers and cancellable one-shot intervals on the runtime clock.
// They are not tweens: pausing all tweens does not hold them. Timers due at
// the same instant fire in creation order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/clock.hpp"

namespace qwel {

using TimerId = std::uint64_t;

class Timers {
 public:
  explicit Timers(const Clock& clock);

  // A repeating timer, created stopped; start() schedules its first tick one
  // period from now.
  TimerId makeRepeating(double periodMs, std::function<void()> onTick);
  void start(TimerId id);
  void stop(TimerId id);
  // A one-shot interval: fn runs once, delayMs from now, unless cancelled first.
  TimerId after(double delayMs, std::function<void()> fn);
  void cancel(TimerId id);  // stops a repeating timer or drops a pending interval
  bool pending(TimerId id) const;
  std::size_t size() const;

  Micros nextDue() const;  // kNever when nothing is scheduled
  // Runs the handlers due by now; whether any ran.
  bool fireDue(Micros now);
  static constexpr Micros kNever = INT64_MAX;

 private:
  struct Entry {
    TimerId id;
    Micros period;  // 0: one-shot
    Micros due;
    bool running;
    bool dead;
    std::function<void()> fn;
  };
  Entry* byId(TimerId id);
  const Entry* byId(TimerId id) const;

  const Clock& clock_;
  std::vector<Entry> entries_;  // in creation order
  TimerId nextId_ = 1;
  int firing_ = 0;
  bool anyDead_ = false;  // a one-shot fired or was cancelled since the last sweep
  // The earliest due instant, kept until a timer is started, stopped, added,
  // cancelled or fired.
  mutable Micros next_ = kNever;
  mutable bool nextKnown_ = false;
};

}  // namespace qwel
