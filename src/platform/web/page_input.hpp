// The page's events as the host's timed input, through html5.h: touches and
// the mouse's main button on the canvas as the one finger (the first touch
// only), Space as a finger on the free point, M and Escape as the front
// end's commands, the arrow keys as a 1 g tilt while held, devicemotion as
// tilt, and the page's visibility as deactivate/activate. Each event is
// stamped with its own timeStamp on the game clock. The canvas's touch
// handlers take the events (no scroll, zoom, double-tap zoom, emulated
// mouse events); the page's style and script stop selection and the
// long-press menu.
#pragma once

#include <functional>
#include <optional>

#include "platform/web/first_finger.hpp"
#include "runtime/stage_fit.hpp"
#include "seams/input_event.hpp"

namespace qwel::web {

class InputSink {
 public:
  virtual ~InputSink() = default;
  // Whether the player's input goes to the game now (not while a script
  // plays); a release is always passed, so that a press is never left held.
  virtual bool takesLiveInput() const = 0;
  virtual void input(const InputEvent& e) = 0;
  virtual void toggleSound(Micros at) = 0;
  virtual void closeScreen(Micros at) = 0;
  // The game clock's instant of a page time (ms, performance.now()'s clock).
  virtual Micros gameTime(double pageMs) const = 0;
  // How the stage sits in the canvas's drawable now, and drawable pixels per CSS pixel.
  virtual StageFit fit() const = 0;
  virtual double pixelRatio() const = 0;
};

class PageInput {
 public:
  // canvas: the canvas's selector ("#canvas"); freePoint: the stage point
  // Space presses; iosSigns: the browser reports motion with iOS's signs.
  PageInput(InputSink& sink, const char* canvas, Point freePoint, bool iosSigns);
  ~PageInput();
  PageInput(const PageInput&) = delete;
  PageInput& operator=(const PageInput&) = delete;

  // Handlers for html5.h (public so that the C callbacks reach them).
  void pointer(bool down, long id, double pageMs, double cssX, double cssY);
  void key(bool down, bool repeat, const char* code, double pageMs);
  void visibility(bool hidden, double pageMs);
  void motion(double accelerationIncludingGravityX, double pageMs);

 private:
  void tilt(Micros at, double g);
  void send(Micros at, double g);

  static constexpr Micros kMotionInterval = 50000;  // 50 ms: 20 readings a second

  InputSink& sink_;
  const char* canvas_;
  Point freePoint_;
  bool iosSigns_;
  FirstFinger finger_;
  bool hidden_ = false;
  int left_ = 0, right_ = 0;  // arrow keys held
  bool motionSeen_ = false;   // a real sensor wins over the arrow keys
  double lastTilt_ = 0;
  std::optional<Micros> lastMotionAt_;
};

}  // namespace qwel::web
