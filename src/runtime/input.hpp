// Press, release and click dispatch for one finger (or mouse button).
//
// A press goes first to the topmost visible element under it that listens to
// presses or clicks, then to the stage's press listener. A release goes to the
// element that took the press (as a click, if it is still under the finger),
// then to the stage's release listener, but only when the stage heard this
// finger's press: a finger that was already down when stage presses were
// switched on produces no press, and its release is not heard.
//
// While a modal element is set (a screen shown over the game), presses reach
// only the listeners inside it, and the stage hears nothing.
#pragma once

#include <functional>
#include <vector>

#include "runtime/element.hpp"
#include "runtime/geometry.hpp"

namespace qwel {

class Input {
 public:
  using Handler = std::function<void()>;
  // Room for more element listeners than a scene has at once, so that
  // listening never allocates while the game runs.
  Input() { listeners_.reserve(32); }

  void setStage(Element* root) { root_ = root; }

  // Stage listeners: one handler each; setting replaces, clearing switches off.
  void onStagePress(Handler h) { stagePress_ = std::move(h); }
  void onStageRelease(Handler h) { stageRelease_ = std::move(h); }
  void offStagePress() { stagePress_ = nullptr; }
  void offStageRelease() { stageRelease_ = nullptr; }
  bool listensToStagePress() const { return static_cast<bool>(stagePress_); }
  bool listensToStageRelease() const { return static_cast<bool>(stageRelease_); }

  // Element listeners.
  void onPress(Element& e, Handler h);
  void onClick(Element& e, Handler h);
  void offClick(Element& e);
  bool listensToClick(const Element& e) const;

  void setModal(Element* e) { modal_ = e; }
  Element* modal() const { return modal_; }

  // Pointer events, in stage coordinates.
  void pointerDown(Point p);
  void pointerUp(Point p);
  bool fingerDown() const { return down_; }
  // The element that took the finger's press (its topmost listener), while the finger is down.
  Element* pressTarget() const { return pressTarget_; }

  // Whether p lies on e (its natural bounds, through its world transform).
  static bool hits(const Element& e, Point p);
  // The centre of e's natural bounds, in stage coordinates.
  static Point centreOf(const Element& e);

 private:
  struct Listener {
    Element* element;
    Handler press;
    Handler click;
  };
  Listener* listenerFor(const Element& e);
  Listener* topmostAt(Point p);

  Element* root_ = nullptr;
  Handler stagePress_;
  Handler stageRelease_;
  std::vector<Listener> listeners_;
  bool down_ = false;
  bool stageHeardPress_ = false;
  Element* pressTarget_ = nullptr;
  Element* modal_ = nullptr;
};

}  // namespace qwel
