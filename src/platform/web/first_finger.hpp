// The page's pointers as the game's one finger: the first touch (by its
// identifier) or the mouse's main button owns it until that same pointer
// lifts; every other touch meanwhile is ignored, so a second finger never
// pours and never ends the first one's pour. A cancelled touch (an incoming
// call, a system gesture) lifts the finger at its own instant.
#pragma once

#include <optional>

namespace qwel::web {

class FirstFinger {
 public:
  // Touch identifiers are never negative.
  static constexpr long kMouse = -1;
  static constexpr long kSpaceKey = -2;

  // True when pointer becomes the finger (dispatch a press).
  bool down(long pointer) {
    if (owner_) return false;
    owner_ = pointer;
    return true;
  }
  // True when pointer was the finger (dispatch a release): a lift or a cancel.
  bool up(long pointer) {
    if (owner_ != pointer) return false;
    owner_.reset();
    return true;
  }
  // Drops the finger whatever owns it (the page was hidden); true if it was down.
  bool drop() { return owner_.has_value() && (owner_.reset(), true); }
  bool isDown() const { return owner_.has_value(); }

 private:
  std::optional<long> owner_;
};

}  // namespace qwel::web
