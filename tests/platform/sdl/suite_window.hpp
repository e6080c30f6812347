// One window on a private Xvfb for a test process's window tests: made at
// the first call and kept until the process ends, since the GL driver SDL
// unloads at quit leaves its memory behind, where no leak check can tell it
// from ours. Null when no Xvfb can be started (the tests then skip).
#pragma once

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/sdl/window.hpp"
#include "support/xvfb.hpp"

namespace qwel::sdl {

// size: the window's, in pixels, given by the first call.
inline Window* suiteWindow(std::pair<int, int> size) {
  static Window* const window = [size]() -> Window* {
    std::string why;
    support::PrivateXvfb* xvfb = support::PrivateXvfb::start(why).release();
    if (xvfb == nullptr) return nullptr;
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto* video = new Video();
    WindowOptions o;
    o.size = size;
    return new Window(*video, o);
  }();
  return window;
}

}  // namespace qwel::sdl
