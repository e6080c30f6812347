/*
 * Keeps repeating and one-shot timers in one vector and fires those due by a given instant.
 * Entries are appended with rising ids, so the vector stays sorted by id, which sets the firing
 * order within a pass and lets lookups use binary search. Spent or cancelled one-shots are only
 * marked dead and are erased when the outermost firing pass ends, so indices hold while handlers
 * run.
 */
#include "runtime/timers.hpp"

#include <algorithm>
#include <stdexcept>

namespace qwel {

Timers::Timers(const Clock& clock) : clock_(clock) { entries_.reserve(16); }

TimerId Timers::makeRepeating(double periodMs, std::function<void()> onTick) {
  const Micros period = millisToMicros(periodMs);
  // Checked after rounding: 0.0004 ms becomes 0, which would mark the entry as a one-shot.
  if (period <= 0) throw std::invalid_argument("a repeating timer needs a period above 0 ms");
  entries_.push_back({nextId_, period, 0, false, false, std::move(onTick)});
  return nextId_++;
}

void Timers::start(TimerId id) {
  // Starting a running timer changes nothing, so its next tick is not pushed back.
  if (Entry* e = byId(id); e != nullptr && !e->running) {
    e->running = true;
    e->due = clock_.now() + e->period;
    nextKnown_ = false;
  }
}

void Timers::stop(TimerId id) {
  if (Entry* e = byId(id)) {
    e->running = false;
    nextKnown_ = false;
  }
}

TimerId Timers::after(double delayMs, std::function<void()> fn) {
  entries_.push_back({nextId_, 0, clock_.now() + std::max<Micros>(0, millisToMicros(delayMs)), true, false, std::move(fn)});
  nextKnown_ = false;
  return nextId_++;
}

void Timers::cancel(TimerId id) {
  Entry* e = byId(id);
  if (e == nullptr) return;
  e->running = false;
  // A repeating timer keeps its entry and can be started again.
  if (e->period == 0) {
    e->dead = true;
    anyDead_ = true;
  }
  nextKnown_ = false;
}

bool Timers::pending(TimerId id) const {
  const Entry* e = byId(id);
  return e != nullptr && e->running;
}

std::size_t Timers::size() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; }));
}

Micros Timers::nextDue() const {
  if (nextKnown_) return next_;
  Micros next = kNever;
  for (const Entry& e : entries_)
    if (e.running && !e.dead) next = std::min(next, e.due);
  next_ = next;
  nextKnown_ = true;
  return next;
}

bool Timers::fireDue(Micros now) {
  if (nextDue() > now) return false;
  nextKnown_ = false;  // what fires now is due again later, or not at all
  bool fired = false;
  ++firing_;
  // Index loop: a handler may add timers (they wait for the next pass) or cancel any.
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (entries_[i].dead || !entries_[i].running || entries_[i].due > now) continue;
    fired = true;
    if (entries_[i].period == 0) {
      // Marked before the call, so a handler that cancels its own id finds nothing and a nested
      // pass skips it.
      entries_[i].dead = true;
      entries_[i].running = false;
      anyDead_ = true;
      std::function<void()> fn = std::move(entries_[i].fn);
      fn();
    } else {
      // Counted from the old due time, so late passes cause no drift. One pass fires a timer once:
      // period 100, due 100, now 350 leaves it due at 200, for the next pass.
      entries_[i].due += entries_[i].period;
      // Copy: the handler may add timers and so move the vector.
      std::function<void()> fn = entries_[i].fn;
      fn();
    }
  }
  --firing_;
  nextKnown_ = false;  // handlers may have read it while the fired ones were still due
  if (firing_ == 0 && anyDead_) {
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    anyDead_ = false;
  }
  return fired;
}

Timers::Entry* Timers::byId(TimerId id) {
  // Needs ids in ascending order; a dead entry counts as not found.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id, [](const Entry& e, TimerId v) { return e.id < v; });
  return it != entries_.end() && it->id == id && !it->dead ? &*it : nullptr;
}

const Timers::Entry* Timers::byId(TimerId id) const {
  return const_cast<Timers*>(this)->byId(id);
}

}  // namespace qwel
