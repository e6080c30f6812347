#include "platform/web/canvas.hpp"

#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <cmath>
#include <stdexcept>

#include "platform/web/page.hpp"

namespace qwel::web {

namespace {

EM_BOOL onLost(int, const void*, void* user) {
  static_cast<Canvas*>(user)->setLost(true);
  return EM_TRUE;  // the default would be never to restore it
}

EM_BOOL onRestored(int, const void*, void* user) {
  static_cast<Canvas*>(user)->setLost(false);
  return EM_TRUE;
}

}  // namespace

Canvas::Canvas(std::string selector) : selector_(std::move(selector)) {
  // The attributes the page made the context with, early (qwelProgram.webgl):
  // asked for again here, a context already made is given back as it is.
  const page::WebGLAttributes p = page::webglAttributes();
  EmscriptenWebGLContextAttributes a;
  emscripten_webgl_init_context_attributes(&a);
  a.majorVersion = 1;
  a.minorVersion = 0;
  a.alpha = p.alpha;
  a.depth = p.depth;
  a.stencil = p.stencil;
  a.antialias = p.antialias;
  a.premultipliedAlpha = p.premultipliedAlpha;
  a.preserveDrawingBuffer = p.preserveDrawingBuffer;
  a.failIfMajorPerformanceCaveat = p.failIfMajorPerformanceCaveat;
  a.powerPreference = p.lowPower ? EM_WEBGL_POWER_PREFERENCE_LOW_POWER : EM_WEBGL_POWER_PREFERENCE_DEFAULT;
  // The renderer is plain WebGL 1: asking the browser for each of its
  // extensions up front took tens of milliseconds before the first frame.
  a.enableExtensionsByDefault = EM_FALSE;
  context_ = emscripten_webgl_create_context(selector_.c_str(), &a);
  if (context_ <= 0) throw std::runtime_error("this browser gives the page no WebGL");
  emscripten_webgl_make_context_current(context_);
  emscripten_set_webglcontextlost_callback(selector_.c_str(), this, EM_TRUE, onLost);
  emscripten_set_webglcontextrestored_callback(selector_.c_str(), this, EM_TRUE, onRestored);
  sync();
}

Canvas::~Canvas() {
  emscripten_set_webglcontextlost_callback(selector_.c_str(), nullptr, EM_TRUE, nullptr);
  emscripten_set_webglcontextrestored_callback(selector_.c_str(), nullptr, EM_TRUE, nullptr);
  emscripten_webgl_destroy_context(context_);
}

void Canvas::sync() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(selector_.c_str(), &cssW, &cssH);
  ratio_ = emscripten_get_device_pixel_ratio();
  if (!(ratio_ > 0)) ratio_ = 1;
  const ScreenSize want{std::max(1, static_cast<int>(std::lround(cssW * ratio_))),
                        std::max(1, static_cast<int>(std::lround(cssH * ratio_)))};
  if (want.width != size_.width || want.height != size_.height) {
    emscripten_set_canvas_element_size(selector_.c_str(), want.width, want.height);
    size_ = want;
  }
}

bool Canvas::lost() const { return lost_ || emscripten_is_webgl_context_lost(context_); }

bool Canvas::takeRestored() {
  const bool was = restored_;
  restored_ = false;
  return was;
}

void Canvas::setLost(bool lost) {
  if (!lost && lost_) restored_ = true;
  lost_ = lost;
}

}  // namespace qwel::web
