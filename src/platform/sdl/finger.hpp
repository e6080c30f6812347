// One finger from three sources: the left mouse button, a touch, and the
// Space key. The first source to go down owns the finger until it comes up;
// the others are ignored meanwhile, so a press is never doubled and a release
// always ends the press it belongs to.
#pragma once

#include <cstdint>

namespace qwel::sdl {

class Finger {
 public:
  enum class Source : std::uint8_t { Mouse, Touch, Space };

  // True when this goes down as the finger (dispatch a press).
  bool down(Source s, std::int64_t touchId = 0) {
    if (down_) return false;
    down_ = true;
    owner_ = s;
    touchId_ = touchId;
    return true;
  }
  // True when this lifts the finger (dispatch a release).
  bool up(Source s, std::int64_t touchId = 0) {
    if (!down_ || owner_ != s || (s == Source::Touch && touchId != touchId_)) return false;
    down_ = false;
    return true;
  }
  // Lifts the finger whatever holds it (the window lost focus); true if it was down.
  bool cancel() {
    const bool was = down_;
    down_ = false;
    return was;
  }
  bool isDown() const { return down_; }

 private:
  bool down_ = false;
  Source owner_ = Source::Mouse;
  std::int64_t touchId_ = 0;
};

}  // namespace qwel::sdl
