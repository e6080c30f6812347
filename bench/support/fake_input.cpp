#include "support/fake_input.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace qwel::support {

namespace {
Display* dpy(void* d) { return static_cast<Display*>(d); }
}  // namespace

FakeInput::FakeInput(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  int event = 0, error = 0, major = 0, minor = 0;
  if (d != nullptr && !XTestQueryExtension(d, &event, &error, &major, &minor)) {
    XCloseDisplay(d);
    d = nullptr;
  }
  display_ = d;
}

FakeInput::~FakeInput() {
  if (display_ != nullptr) XCloseDisplay(dpy(display_));
}

void FakeInput::moveTo(int x, int y) {
  XTestFakeMotionEvent(dpy(display_), -1, x, y, CurrentTime);
  XFlush(dpy(display_));
}

void FakeInput::button(bool down) {
  XTestFakeButtonEvent(dpy(display_), 1, down ? True : False, CurrentTime);
  XFlush(dpy(display_));
}

void FakeInput::key(const char* keysymName, bool down) {
  const KeyCode code = XKeysymToKeycode(dpy(display_), XStringToKeysym(keysymName));
  XTestFakeKeyEvent(dpy(display_), code, down ? True : False, CurrentTime);
  XFlush(dpy(display_));
}

void FakeInput::sync() { XSync(dpy(display_), False); }

}  // namespace qwel::support
