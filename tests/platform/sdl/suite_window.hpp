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

// size: the window's, in pixels, given by the first call. The server, the
// video and the window are held here, so they stay reachable to the end.
inline Window* suiteWindow(std::pair<int, int> size) {
  struct Kept {
    support::PrivateXvfb* xvfb = nullptr;
    Video* video = nullptr;
    Window* window = nullptr;
  };
  static const Kept kept = [size] {
    Kept k;
    std::string why;
    k.xvfb = support::PrivateXvfb::start(why).release();
    if (k.xvfb == nullptr) return k;
    setenv("DISPLAY", k.xvfb->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    k.video = new Video();
    WindowOptions o;
    o.size = size;
    k.window = new Window(*k.video, o);
    return k;
  }();
  return kept.window;
}

}  // namespace qwel::sdl
