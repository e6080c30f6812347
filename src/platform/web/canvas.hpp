// The page's canvas and its WebGL 1 context: the drawable follows the
// canvas's CSS size times the device pixel ratio, so the game draws at the
// screen's own pixels; a lost context is waited out and reported restored
// once, for the renderer to be made again.
#pragma once

#include <string>

#include "seams/devices.hpp"

namespace qwel::web {

// Also the display seam: the screen is the canvas's drawable.
class Canvas final : public Display {
 public:
  // Throws std::runtime_error when the browser gives no WebGL context.
  explicit Canvas(std::string selector);
  ~Canvas() override;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Sizes the drawable to the canvas's CSS size times the pixel ratio now.
  void sync();
  ScreenSize drawableSize() const { return size_; }
  double pixelRatio() const { return ratio_; }
  // Nothing can be drawn while the context is lost (also before the page
  // has heard of the loss: an upload may find it first).
  bool lost() const;
  // True once after the context came back: everything on the GPU is gone.
  bool takeRestored();

  // For the html5.h callbacks.
  void setLost(bool lost);

  ScreenSize screenSize() const override { return size_; }
  void setRenderQuality(RenderQuality) override {}  // the renderer always filters smoothly
  void setStageAlignment(StageAlignment a) override { alignment_ = a; }
  StageAlignment alignment() const { return alignment_; }

 private:
  std::string selector_;
  int context_ = 0;
  ScreenSize size_{};
  double ratio_ = 1;
  bool lost_ = false;
  bool restored_ = false;
  StageAlignment alignment_ = StageAlignment::Bottom;
};

}  // namespace qwel::web
