#include "platform/web/page_input.hpp"

#include <emscripten/html5.h>

#include <cstring>

#include "platform/web/page_time.hpp"

namespace qwel::web {

namespace {

PageInput& of(void* user) { return *static_cast<PageInput*>(user); }

// Every changed touch; the finger decides which one counts.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
  const bool down = type == EMSCRIPTEN_EVENT_TOUCHSTART;
  const bool up = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
  if (down || up)
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (t.isChanged)
        of(user).pointer(down, t.identifier, e->timestamp, static_cast<double>(t.clientX), static_cast<double>(t.clientY));
    }
  return EM_TRUE;  // taken: no scroll, zoom or emulated mouse event
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
  if (e->button != 0) return EM_FALSE;
  of(user).pointer(type == EMSCRIPTEN_EVENT_MOUSEDOWN, FirstFinger::kMouse, e->timestamp, static_cast<double>(e->clientX),
                   static_cast<double>(e->clientY));
  return EM_FALSE;  // the page's own click handler still unlocks the sound
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
  of(user).key(type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat != 0, e->code, e->timestamp);
  return std::strcmp(e->code, "Space") == 0 ? EM_TRUE : EM_FALSE;  // Space would scroll
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
  of(user).visibility(e->hidden != 0, emscripten_get_now());
  return EM_FALSE;
}

// devicemotion carries no timestamp here: it is taken as it arrives.
EM_BOOL onMotion(int, const EmscriptenDeviceMotionEvent* e, void* user) {
  of(user).motion(e->accelerationIncludingGravityX, emscripten_get_now());
  return EM_FALSE;
}

// Registers the handlers for user, or removes them (user null).
void listen(PageInput* user, const char* canvas) {
  const auto* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  const auto touch = user != nullptr ? onTouch : nullptr;
  emscripten_set_touchstart_callback(canvas, user, EM_TRUE, touch);
  emscripten_set_touchend_callback(canvas, user, EM_TRUE, touch);
  emscripten_set_touchcancel_callback(canvas, user, EM_TRUE, touch);
  emscripten_set_touchmove_callback(canvas, user, EM_TRUE, touch);
  emscripten_set_mousedown_callback(canvas, user, EM_TRUE, user != nullptr ? onMouse : nullptr);
  // The button may come up anywhere: the finger lifts all the same.
  emscripten_set_mouseup_callback(window, user, EM_TRUE, user != nullptr ? onMouse : nullptr);
  emscripten_set_keydown_callback(window, user, EM_TRUE, user != nullptr ? onKey : nullptr);
  emscripten_set_keyup_callback(window, user, EM_TRUE, user != nullptr ? onKey : nullptr);
  emscripten_set_visibilitychange_callback(user, EM_TRUE, user != nullptr ? onVisibility : nullptr);
  emscripten_set_devicemotion_callback(user, EM_TRUE, user != nullptr ? onMotion : nullptr);
}

}  // namespace

PageInput::PageInput(InputSink& sink, const char* canvas, Point freePoint, bool iosSigns)
    : sink_(sink), canvas_(canvas), freePoint_(freePoint), iosSigns_(iosSigns) {
  listen(this, canvas_);
}

PageInput::~PageInput() { listen(nullptr, canvas_); }

void PageInput::pointer(bool down, long id, double pageMs, double cssX, double cssY) {
  const Micros at = sink_.gameTime(pageMs);
  const double ratio = sink_.pixelRatio();
  InputEvent e{at, down ? InputEvent::Kind::Press : InputEvent::Kind::Release};
  e.point = sink_.fit().toStage({cssX * ratio, cssY * ratio});
  if (down ? sink_.takesLiveInput() && finger_.down(id) : finger_.up(id)) sink_.input(e);
}

void PageInput::key(bool down, bool repeat, const char* code, double pageMs) {
  if (repeat) return;
  const Micros at = sink_.gameTime(pageMs);
  const std::string_view c(code);
  if (c == "Space") {
    InputEvent e{at, down ? InputEvent::Kind::Press : InputEvent::Kind::Release};
    e.point = freePoint_;
    if (down ? sink_.takesLiveInput() && finger_.down(FirstFinger::kSpaceKey) : finger_.up(FirstFinger::kSpaceKey)) sink_.input(e);
  } else if (c == "KeyM" && down) {
    sink_.toggleSound(at);
  } else if (c == "Escape" && down) {
    sink_.closeScreen(at);
  } else if ((c == "ArrowLeft" || c == "ArrowRight") && !motionSeen_) {
    (c == "ArrowLeft" ? left_ : right_) = down ? 1 : 0;
    tilt(at, static_cast<double>(right_ - left_));
  }
}

void PageInput::visibility(bool hidden, double pageMs) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  const Micros at = sink_.gameTime(pageMs);
  // A hidden page loses the finger: it lifts where no button lies.
  if (hidden && finger_.drop()) sink_.input({at, InputEvent::Kind::Release});
  if (sink_.takesLiveInput()) sink_.input({at, hidden ? InputEvent::Kind::Deactivate : InputEvent::Kind::Activate});
}

void PageInput::motion(double accelerationIncludingGravityX, double pageMs) {
  const std::optional<double> g = tiltFromMotion(accelerationIncludingGravityX, iosSigns_);
  if (!g) return;
  motionSeen_ = true;
  // As the desktop's sensor: at most 20 readings a second, each passed on
  // even when it repeats the last, since the lamp ignores a reading while
  // it swings and must hear the device's position again once it stops.
  const Micros at = sink_.gameTime(pageMs);
  if (lastMotionAt_ && at - *lastMotionAt_ < kMotionInterval) return;
  lastMotionAt_ = at;
  send(at, *g);
}

void PageInput::tilt(Micros at, double g) {
  // The arrow keys: only a change is news.
  if (g == lastTilt_) return;
  send(at, g);
}

void PageInput::send(Micros at, double g) {
  if (!sink_.takesLiveInput()) return;
  lastTilt_ = g;
  InputEvent e{at, InputEvent::Kind::Tilt};
  e.number = g;
  sink_.input(e);
}

}  // namespace qwel::web
