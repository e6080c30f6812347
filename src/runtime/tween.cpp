#include "runtime/tween.hpp"

#include <algorithm>
#include <stdexcept>

namespace qwel {

namespace {
// Dead tweens are skipped by every pass, so they are swept in batches rather
// than one erase per completion.
constexpr std::size_t kSweepAt = 4;

// How far a run of `run` microseconds is through `duration`, from 0 to 1.
double progressOf(Micros run, Micros duration) {
  return duration == 0 ? 1.0 : std::clamp(static_cast<double>(run) / static_cast<double>(duration), 0.0, 1.0);
}
}  // namespace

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
  Tween& t = tweens_.emplace_back();
  t.id = nextId_++;
  t.element = r.element;
  for (const PropValue& pv : r.to) {
    Track tr{pv.prop, false, 0, pv.value};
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
  ++waiting_;
  // A new tween can only bring the next event earlier.
  if (nextKnown_) nextEvent_ = std::min(nextEvent_, t.nextEvent());
  if (t.delay == 0) {
    begin(t);
    write(t, clock_.now());
  }
  return t.id;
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

void Tweens::begin(Tween& t) {
  flush(*t.element);  // the values it starts from, and any it takes over, as they stand now
  // Its next event moves from its begin to its end: later, so the earliest
  // one changes only if it was this one.
  if (t.nextEvent() == nextEvent_) changed();
  t.state |= Tween::kBegun;
  --waiting_;
  auto& owners = t.element->propertyOwners();
  for (std::size_t i = 0; i < t.trackCount; ++i) {
    Track& tr = t.tracks[i];
    if (!tr.hasFrom) tr.from = t.element->get(tr.prop);
    owners[static_cast<std::size_t>(tr.prop)] = t.id;
  }
  markDriven(*t.element);  // it runs here from now on (once its start values are read)
}

namespace {
// The value a property takes at that progress (eased: the ease applied to it).
double trackValue(Prop prop, double from, double to, double progress, double eased) {
  if (progress >= 1.0) return to;
  if (prop == Prop::Tint)
    return static_cast<double>(lerpColor(static_cast<Color>(from), static_cast<Color>(to), eased));
  return from + (to - from) * eased;
}
}  // namespace

void Tweens::write(Tween& t, Micros now) {
  t.writtenAt = step_;
  const Micros run = t.elapsed(now) - t.delay;
  const double progress = progressOf(run, t.duration);
  const double f = applyEase(t.ease, progress);
  const auto& owners = t.element->propertyOwners();
  for (std::size_t i = 0; i < t.trackCount; ++i) {
    const Track& tr = t.tracks[i];
    if (owners[static_cast<std::size_t>(tr.prop)] != t.id) continue;  // taken over
    t.element->setDriven(tr.prop, trackValue(tr.prop, tr.from, tr.to, progress, f));
  }
  if (run >= t.duration) {
    t.state |= Tween::kEnded;
    ++ended_;
    changed();
  }
}

void Tweens::update(Micros now) {
  ++step_;
  stepAt_ = now;
  // A step at which no tween begins or ends changes nothing yet: the running
  // ones write their values when they are next needed.
  if (nextBeginOrEnd() > now) return;
  ++iterating_;
  // Running tweens first, so that a tween beginning at this instant reads the
  // values the others have reached. One that ends now writes its end values
  // now (its element's others first, in request order); the others write
  // theirs when they are next needed.
  for (Tween& t : tweens_)
    if (t.running() && t.elapsed(now) - t.delay >= t.duration) flush(*t.element);
  if (waiting_ > 0) {
    for (Tween& t : tweens_) {
      if ((t.state & (Tween::kDead | Tween::kPaused | Tween::kBegun)) != 0 || t.elapsed(now) < t.delay) continue;
      begin(t);
      write(t, now);
    }
  }
  --iterating_;
  sweep();
}

bool Tweens::completeDue(Micros now) {
  (void)now;
  if (ended_ == 0) return false;
  due_.clear();
  // ended_ counts them: the scan stops at the last.
  const auto due = static_cast<std::size_t>(ended_);
  // No handler runs during this scan, so the list keeps its size.
  const std::size_t count = tweens_.size();
  for (std::size_t i = 0; i < count && due_.size() < due; ++i) {
    const Tween& t = tweens_[i];
    if ((t.state & (Tween::kDead | Tween::kPaused | Tween::kEnded)) == Tween::kEnded) due_.push_back(i);
  }
  bool ran = false;
  ++iterating_;
  // Indices stay valid: nothing is swept while handlers run, and tweens they
  // request are added at the end.
  for (std::size_t i : due_) {
    Tween& t = tweens_[i];
    // An earlier handler may have stopped or paused it since.
    if (t.dead() || t.paused()) continue;
    std::function<void()> done = std::move(t.onComplete);
    kill(t);
    if (done) {
      ran = true;
      done();
    }
  }
  --iterating_;
  sweep();
  return ran;
}

Micros Tweens::nextBeginOrEnd() const {
  if (nextKnown_) return nextEvent_;
  Micros next = kNever;
  for (const Tween& t : tweens_)
    if (t.live()) next = std::min(next, t.nextEvent());
  nextEvent_ = next;
  nextKnown_ = true;
  return next;
}

Micros Tweens::nextEventTime() const {
  const Micros next = nextBeginOrEnd();
  // A due completion runs at the present instant, which moves with the clock.
  if (ended_ > 0) return std::min(next, clock_.now());
  return next;
}

std::optional<double> Tweens::valueAt(const Element& e, Prop p, Micros at) const {
  const auto& owners = e.propertyOwners();
  const auto ownerOf = [&](Prop q) -> const Tween* {
    const TweenId id = owners[static_cast<std::size_t>(q)];
    const Tween* t = id == 0 ? nullptr : byId(id);
    return t != nullptr && t->running() ? t : nullptr;
  };
  const Tween* t = ownerOf(p);
  if (t == nullptr) return e.get(p);
  if ((p == Prop::Height && ownerOf(Prop::ScaleY) != nullptr) || (p == Prop::ScaleY && ownerOf(Prop::Height) != nullptr))
    return std::nullopt;
  for (std::size_t i = 0; i < t->trackCount; ++i) {
    const Track& tr = t->tracks[i];
    if (tr.prop != p) continue;
    const double progress = progressOf(t->elapsed(at) - t->delay, t->duration);
    return e.valueAfterSetting(p, trackValue(p, tr.from, tr.to, progress, applyEase(t->ease, progress)));
  }
  return e.get(p);
}

void Tweens::pauseAll() {
  const Micros now = clock_.now();
  for (Tween& t : tweens_) {
    if (t.dead() || t.paused() || !t.heldByPause) continue;
    flush(*t.element);
    t.held = now - t.origin;
    t.state |= Tween::kPaused;
    if (t.ended()) --ended_;  // its completion waits for the resume
    changed();
  }
}

void Tweens::resumeAll() {
  const Micros now = clock_.now();
  for (Tween& t : tweens_) {
    if (t.dead() || !t.paused()) continue;
    t.origin = now - t.held;
    t.state &= static_cast<std::uint8_t>(~Tween::kPaused);
    if (t.ended()) ++ended_;
    t.writtenAt = step_;  // its values are those it wrote when it was paused
    if (t.begun() && !t.ended()) markDriven(*t.element);
    changed();
  }
}

void Tweens::stopTweensOf(Element& e) {
  flush(e);
  for (Tween& t : tweens_)
    if (!t.dead() && t.element == &e) kill(t);
  sweep();
}

bool Tweens::isTweened(const Element& e, bool countPaused) const {
  return std::any_of(tweens_.begin(), tweens_.end(), [&](const Tween& t) {
    return !t.dead() && t.element == &e && (countPaused || !t.paused());
  });
}

TweenCounts Tweens::counts() const {
  TweenCounts c;
  for (const Tween& t : tweens_) {
    if (t.dead()) continue;
    if (t.paused())
      ++c.paused;
    else
      ++c.active;
  }
  return c;
}

void Tweens::kill(Tween& t) {
  if (t.running()) flush(*t.element);
  // Dropping a tween changes the earliest event only if it was this one's.
  if (!t.paused() && !t.ended() && t.nextEvent() == nextEvent_) changed();
  t.state |= Tween::kDead;
  ++dead_;
  if (!t.begun()) --waiting_;
  if (t.ended() && !t.paused()) --ended_;
  auto& owners = t.element->propertyOwners();
  for (std::size_t i = 0; i < t.trackCount; ++i) {
    auto& owner = owners[static_cast<std::size_t>(t.tracks[i].prop)];
    if (owner == t.id) owner = 0;
  }
  t.onComplete = nullptr;
}

const Tweens::Tween* Tweens::byId(TweenId id) const {
  auto it = std::lower_bound(tweens_.begin(), tweens_.end(), id, [](const Tween& t, TweenId v) { return t.id < v; });
  return it != tweens_.end() && it->id == id ? &*it : nullptr;
}

void Tweens::flush(Element& e) {
  if (e.stale_ == nullptr || e.freshAt_ == step_) return;
  e.freshAt_ = step_;
  bool runs = false;
  for (Tween& t : tweens_) {
    if (t.element != &e || !t.running()) continue;
    if (t.writtenAt != step_) write(t, stepAt_);
    runs = runs || t.running();
  }
  if (!runs) e.stale_ = nullptr;
}

void Tweens::markDriven(Element& e) {
  e.stale_ = this;
  e.staleStep_ = &step_;
}

void Element::refreshFromTweens() const { stale_->flush(const_cast<Element&>(*this)); }

void Tweens::sweep() {
  if (iterating_ > 0 || dead_ < kSweepAt) return;
  std::erase_if(tweens_, [](const Tween& t) { return t.dead(); });
  dead_ = 0;
}

}  // namespace qwel
