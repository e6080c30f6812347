// Small seams: the accelerometer, the display (screen size and stage
// settings) and the debug console.
#pragma once

#include <functional>
#include <string_view>

namespace qwel {

struct AccelerometerReading {
  double x = 0, y = 0, z = 0;  // in g
};

class Accelerometer {
 public:
  virtual ~Accelerometer() = default;
  // Starts delivering readings to onReading, at the device's default rate.
  virtual void start(std::function<void(const AccelerometerReading&)> onReading) = 0;
};

struct ScreenSize {
  int width = 640;   // pixels
  int height = 960;  // pixels
};

enum class RenderQuality { Low, High };
enum class StageAlignment { Centre, Bottom };

class Display {
 public:
  virtual ~Display() = default;
  virtual ScreenSize screenSize() const = 0;
  virtual void setRenderQuality(RenderQuality q) = 0;
  virtual void setStageAlignment(StageAlignment a) = 0;
};

class Console {
 public:
  virtual ~Console() = default;
  virtual void log(std::string_view text) = 0;
};

}  // namespace qwel
