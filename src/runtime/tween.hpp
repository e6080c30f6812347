// The tween facility: animates element properties over time.
//
// Rules it keeps:
// - A tween takes its start values when it begins, that is when its delay is
//   over (a from-to request sets its start values then). A request without
//   delay begins at once, and one of zero duration also ends at once: its end
//   values are set before request() returns (its completion runs at the same
//   instant, from the event loop).
// - pauseAll() holds every tween that exists, delay included, but those
//   requested with heldByPause false; resumeAll() goes on from the held time.
//   Tweens requested after a pause run.
// - Take-over: a tween that begins while an earlier one drives the same
//   property of the same element drives it from then on; the earlier one keeps
//   its other properties and still completes at its own time.
// - stopTweensOf() removes every tween of one element (not of its children)
//   without running completion handlers.
//
// Ties at one instant: running tweens are updated first, then tweens whose
// delay ends begin (in request order), then completions run in request order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "runtime/clock.hpp"
#include "runtime/ease.hpp"
#include "runtime/element.hpp"

namespace qwel {

struct PropValue {
  Prop prop;
  double value;
};

// Up to four properties of one request, kept inline (no allocation).
class PropList {
 public:
  static constexpr std::size_t kCapacity = 4;
  // User-provided, so that an empty list is not zero-filled (a request is
  // made for every move of the game): only the first size() items are read.
  PropList() {}  // NOLINT(modernize-use-equals-default)
  PropList(std::initializer_list<PropValue> values);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const PropValue* begin() const { return items_.data(); }
  const PropValue* end() const { return items_.data() + size_; }

 private:
  std::array<PropValue, kCapacity> items_;
  std::size_t size_ = 0;
};

struct TweenRequest {
  Element* element = nullptr;
  PropList to;
  PropList from;  // a from-to request: start values for some or all of `to`
  double duration = 0;  // seconds
  Ease ease = kDefaultEase;
  double delay = 0;  // seconds
  std::function<void()> onComplete;
  // false: pauseAll() passes this tween by (a move that must always finish).
  bool heldByPause = true;
};

using TweenId = std::uint64_t;

struct TweenCounts {
  int active = 0;  // running or waiting out a delay
  int paused = 0;
};

class Tweens {
 public:
  explicit Tweens(const Clock& clock);

  TweenId request(TweenRequest r);
  // Convenience: a tween of one property.
  TweenId to(Element& e, Prop p, double value, double duration, Ease ease = kDefaultEase, double delay = 0,
             std::function<void()> onComplete = {});
  TweenId tint(Element& e, Color c, double duration, Ease ease = kDefaultEase, double delay = 0);

  void pauseAll();
  void resumeAll();
  void stopTweensOf(Element& e);
  // Whether e has a tween under way. A paused tween counts only when asked.
  bool isTweened(const Element& e, bool countPaused) const;
  TweenCounts counts() const;

  // The value e's property p will read at instant `at` (not before now) if
  // the running tweens are the only thing that moves it until then, as when no
  // event comes first (Runtime::valueAt checks that). Nothing when two tweens
  // drive the same field (height and scaleY). Reads; changes nothing.
  std::optional<double> valueAt(const Element& e, Prop p, Micros at) const;

  // Event loop interface.
  Micros nextEventTime() const;  // kNever when nothing is due
  void update(Micros now);       // values of running tweens, then begins
  // Completion handlers, in request order; whether any handler ran.
  bool completeDue(Micros now);
  static constexpr Micros kNever = INT64_MAX;

 private:
  struct Track {
    Prop prop;
    bool hasFrom;
    double from;
    double to;
  };
  struct Tween {
    // User-provided, so that a new tween is not zero-filled first (a request
    // is made for every move of the game): its fields have their own
    // initialisers, and only its first trackCount tracks are ever read.
    Tween() {}  // NOLINT(modernize-use-equals-default)
    // Its state, as bits of one byte, so that the hot scans test it with one
    // comparison. Begun: its delay is over. Ended: its end values are set and
    // its completion is due. Dead: stopped or completed, until the next sweep.
    static constexpr std::uint8_t kBegun = 1, kEnded = 2, kPaused = 4, kDead = 8;
    // The fields the scans read come first, within one cache line.
    Element* element = nullptr;
    std::uint8_t state = 0;
    bool heldByPause = true;
    std::uint8_t trackCount = 0;
    Ease ease = kDefaultEase;
    Micros delay = 0;
    Micros duration = 0;
    Micros origin = 0;  // the instant at which its elapsed time was 0
    std::uint64_t writtenAt = 0;  // the step (update) at which it last wrote its values
    TweenId id = 0;
    Micros held = 0;    // elapsed time held while paused
    std::array<Track, PropList::kCapacity> tracks;
    std::function<void()> onComplete;
    bool begun() const { return (state & kBegun) != 0; }
    bool ended() const { return (state & kEnded) != 0; }
    bool paused() const { return (state & kPaused) != 0; }
    bool dead() const { return (state & kDead) != 0; }
    Micros elapsed(Micros now) const { return paused() ? held : now - origin; }
    bool running() const { return state == kBegun; }
    bool live() const { return (state & (kDead | kPaused | kEnded)) == 0; }  // waiting or running
    // The instant of its next event (its begin or its end) while it is neither
    // paused nor ended.
    Micros nextEvent() const { return origin + delay + (begun() ? duration : 0); }
  };

  void begin(Tween& t);
  void write(Tween& t, Micros now);
  // Writes, in request order, the values of e's running tweens that have not
  // written at the latest step, as that step would have: a running tween
  // writes when its element is read or set, when it ends, is paused or
  // stopped, or when another begins on its element, and not at every step.
  void flush(Element& e);
  // e has a running tween of this facility: its reads and sets bring it up to date.
  void markDriven(Element& e);
  friend class Element;
  void kill(Tween& t);
  const Tween* byId(TweenId id) const;
  void sweep();
  void changed() const { nextKnown_ = false; }
  // The earliest begin or end of a live tween that is neither paused nor
  // ended (kNever when none), kept until one of those changes.
  Micros nextBeginOrEnd() const;

  const Clock& clock_;
  std::vector<Tween> tweens_;   // in request order; dead ones until the next sweep
  std::vector<std::size_t> due_;  // scratch list for completeDue: indices into tweens_
  TweenId nextId_ = 1;
  int iterating_ = 0;
  // Bookkeeping that spares the event loop its scans: live tweens still
  // waiting out their delay, live tweens whose completion is due (not paused),
  // dead ones not yet swept.
  int waiting_ = 0;
  int ended_ = 0;
  std::size_t dead_ = 0;
  // The earliest begin or end of a live tween that is neither paused nor
  // ended; recomputed after any change of those.
  mutable Micros nextEvent_ = kNever;
  mutable bool nextKnown_ = false;
  // The latest step: its count and its instant.
  std::uint64_t step_ = 0;
  Micros stepAt_ = 0;
};

}  // namespace qwel
