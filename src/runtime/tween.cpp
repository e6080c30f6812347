#include "runtime/tween.hpp"

#include <algorithm>
#include <stdexcept>

namespace qwel {

PropList::PropList(std::initializer_list<PropValue> values) {
  if (values.size() > kCapacity) throw std::invalid_argument("a tween request names at most four properties");
  for (const PropValue& v : values) items_[size_++] = v;
}

Tweens::Tweens(const Clock& clock) : clock_(clock) {
  tweens_.reserve(64);
  due_.reserve(64);
}

TweenId Tweens::request(TweenRequest r) {
  if (r.element == nullptr) throw std::invalid_argument("tween request without an element");
  if (r.to.empty()) throw std::invalid_argument("tween request without properties");
  Tween t;
  t.id = nextId_++;
  t.element = r.element;
  for (const PropValue& pv : r.to) {
    Track tr{pv.prop, 0, pv.value, false};
    for (const PropValue& f : r.from)
      if (f.prop == pv.prop) {
        tr.from = f.value;
        tr.hasFrom = true;
      }
    t.tracks[t.trackCount++] = tr;
  }
  t.delay = std::max<Micros>(0, secondsToMicros(r.delay));
  t.duration = std::max<Micros>(0, secondsToMicros(r.duration));
  t.ease = r.ease;
  t.onComplete = std::move(r.onComplete);
  t.heldByPause = r.heldByPause;
  t.origin = clock_.now();
  tweens_.push_back(std::move(t));
  Tween& added = tweens_.back();
  if (added.delay == 0) {
    begin(added, clock_.now());
    write(added, clock_.now());
  }
  return added.id;
}

TweenId Tweens::to(Element& e, Prop p, double value, double duration, Ease ease, double delay,
                   std::function<void()> onComplete) {
  return request({.element = &e,
                  .to = {{p, value}},
                  .from = {},
                  .duration = duration,
                  .ease = ease,
                  .delay = delay,
                  .onComplete = std::move(onComplete)});
}

TweenId Tweens::tint(Element& e, Color c, double duration, Ease ease, double delay) {
  return to(e, Prop::Tint, static_cast<double>(c), duration, ease, delay);
}

void Tweens::begin(Tween& t, Micros /*now*/) {
  t.begun = true;
  auto& owners = t.element->propertyOwners();
  for (std::size_t i = 0; i < t.trackCount; ++i) {
    Track& tr = t.tracks[i];
    if (!tr.hasFrom) tr.from = t.element->get(tr.prop);
    owners[static_cast<std::size_t>(tr.prop)] = t.id;
  }
}

void Tweens::write(Tween& t, Micros now) {
  const Micros run = t.elapsed(now) - t.delay;
  const double progress =
      t.duration == 0 ? 1.0 : std::clamp(static_cast<double>(run) / static_cast<double>(t.duration), 0.0, 1.0);
  const double f = applyEase(t.ease, progress);
  const auto& owners = t.element->propertyOwners();
  for (std::size_t i = 0; i < t.trackCount; ++i) {
    const Track& tr = t.tracks[i];
    if (owners[static_cast<std::size_t>(tr.prop)] != t.id) continue;  // taken over
    if (tr.prop == Prop::Tint) {
      const Color c = progress >= 1.0 ? static_cast<Color>(tr.to)
                                      : lerpColor(static_cast<Color>(tr.from), static_cast<Color>(tr.to), f);
      t.element->setTint(c);
    } else {
      t.element->set(tr.prop, progress >= 1.0 ? tr.to : tr.from + (tr.to - tr.from) * f);
    }
  }
  if (run >= t.duration) t.ended = true;
}

void Tweens::update(Micros now) {
  ++iterating_;
  // Running tweens first, so that a tween beginning at this instant reads the
  // values the others have reached.
  for (Tween& t : tweens_)
    if (!t.dead && !t.paused && t.begun && !t.ended) write(t, now);
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    Tween& t = tweens_[i];
    if (t.dead || t.paused || t.begun || t.elapsed(now) < t.delay) continue;
    begin(t, now);
    write(t, now);
  }
  --iterating_;
  sweep();
}

void Tweens::completeDue(Micros now) {
  (void)now;
  due_.clear();
  for (const Tween& t : tweens_)
    if (!t.dead && !t.paused && t.ended) due_.push_back(t.id);
  ++iterating_;
  for (TweenId id : due_) {
    Tween* t = byId(id);
    // An earlier handler may have stopped or paused it since.
    if (t == nullptr || t->dead || t->paused) continue;
    std::function<void()> done = std::move(t->onComplete);
    kill(*t);
    if (done) done();
  }
  --iterating_;
  sweep();
}

Micros Tweens::nextEventTime() const {
  Micros next = kNever;
  for (const Tween& t : tweens_) {
    if (t.dead || t.paused) continue;
    const Micros at = t.ended ? clock_.now() : t.origin + t.delay + (t.begun ? t.duration : 0);
    next = std::min(next, at);
  }
  return next;
}

void Tweens::pauseAll() {
  const Micros now = clock_.now();
  for (Tween& t : tweens_) {
    if (t.dead || t.paused || !t.heldByPause) continue;
    t.held = now - t.origin;
    t.paused = true;
  }
}

void Tweens::resumeAll() {
  const Micros now = clock_.now();
  for (Tween& t : tweens_) {
    if (t.dead || !t.paused) continue;
    t.origin = now - t.held;
    t.paused = false;
  }
}

void Tweens::stopTweensOf(Element& e) {
  for (Tween& t : tweens_)
    if (!t.dead && t.element == &e) kill(t);
  sweep();
}

bool Tweens::isTweened(const Element& e, bool countPaused) const {
  return std::any_of(tweens_.begin(), tweens_.end(), [&](const Tween& t) {
    return !t.dead && t.element == &e && (countPaused || !t.paused);
  });
}

TweenCounts Tweens::counts() const {
  TweenCounts c;
  for (const Tween& t : tweens_) {
    if (t.dead) continue;
    if (t.paused)
      ++c.paused;
    else
      ++c.active;
  }
  return c;
}

void Tweens::kill(Tween& t) {
  t.dead = true;
  auto& owners = t.element->propertyOwners();
  for (std::size_t i = 0; i < t.trackCount; ++i) {
    auto& owner = owners[static_cast<std::size_t>(t.tracks[i].prop)];
    if (owner == t.id) owner = 0;
  }
  t.onComplete = nullptr;
  needsSweep_ = true;
}

Tweens::Tween* Tweens::byId(TweenId id) {
  auto it = std::lower_bound(tweens_.begin(), tweens_.end(), id, [](const Tween& t, TweenId v) { return t.id < v; });
  return it != tweens_.end() && it->id == id ? &*it : nullptr;
}

void Tweens::sweep() {
  if (iterating_ > 0 || !needsSweep_) return;
  std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
  needsSweep_ = false;
}

}  // namespace qwel
