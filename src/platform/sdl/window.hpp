// The desktop window: SDL2, portrait, resizable, high-DPI aware, with one
// OpenGL ES 2 context. F11 and Alt+Enter toggle fullscreen (the app calls
// toggleFullscreen).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "runtime/geometry.hpp"
#include "seams/devices.hpp"

struct SDL_Window;

namespace qwel::sdl {

// There is no display to open a window on.
class NoDisplay : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowOptions {
  std::optional<std::pair<int, int>> size;  // window size in pixels; none: 540 x 810 fitted to the display
  bool fullscreen = false;
  std::string title = "QWEL";
};

// SDL's video, for as long as this lives. Throws NoDisplay when there is no
// display; cheap, so a front end checks it before slower start-up work.
class Video {
 public:
  Video();
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;
};

class Window {
 public:
  // Throws std::runtime_error when no GLES2 context can be had.
  Window(const Video& video, const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  ScreenSize drawableSize() const;
  // Window coordinates (mouse events) to drawable pixels.
  Point toDrawable(double windowX, double windowY) const;
  // Normalised touch coordinates (0..1 across the window) to drawable pixels.
  Point touchToDrawable(double nx, double ny) const;
  void toggleFullscreen();
  // Minimised or hidden: nothing drawn would be seen.
  bool hidden() const;
  void swap();
  // The display's refresh rate; 60 when the display does not say.
  int refreshRateHz() const;
  SDL_Window* handle() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
};

// The default window size: 540 x 810, shrunk to fit a display whose usable
// area is usableW x usableH (keeping 2:3 and a margin for the title bar).
std::pair<int, int> defaultWindowSize(int usableW, int usableH);

}  // namespace qwel::sdl
