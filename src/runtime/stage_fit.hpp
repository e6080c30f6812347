// Where the 640 x 960 design stage sits on a screen of W x H pixels, and the
// way back from a screen pixel to a stage point.
//
// The game aligns the stage to the bottom. On a screen taller than 1.5 times
// its width the stage spans the width and the extra height lies above the
// design area (negative stage y); centred, it is shared above and below. On a
// wider screen the design area is fitted to the height and centred; the
// background art extends past it on both sides.
#pragma once

#include "runtime/geometry.hpp"
#include "seams/devices.hpp"

namespace qwel {

constexpr double kDesignWidth = 640;
constexpr double kDesignHeight = 960;

struct StageFit {
  double scale = 1;    // screen pixels per stage unit
  double offsetX = 0;  // screen position of the stage origin
  double offsetY = 0;

  static StageFit forScreen(int widthPx, int heightPx, StageAlignment alignment = StageAlignment::Bottom);
  Point toScreen(Point stage) const { return {stage.x * scale + offsetX, stage.y * scale + offsetY}; }
  Point toStage(Point screen) const { return {(screen.x - offsetX) / scale, (screen.y - offsetY) / scale}; }
  Affine stageToScreen() const { return {scale, 0, 0, scale, offsetX, offsetY}; }
  // Whether a stage point lies on a screen of W x H pixels.
  bool shows(Point stage, int widthPx, int heightPx) const {
    const Point p = toScreen(stage);
    return p.x >= 0 && p.y >= 0 && p.x < widthPx && p.y < heightPx;
  }
};

}  // namespace qwel
