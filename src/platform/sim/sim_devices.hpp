// Deterministic doubles of the small seams: the display and the scripted
// random source. The sim's other devices are the null ones: its readings and
// picture loads come from the script.
#pragma once

#include <string>
#include <vector>

#include "seams/devices.hpp"
#include "seams/random_source.hpp"

namespace qwel::sim {

// No picture is drawn, so the render settings have nothing to change.
class SimDisplay final : public Display {
 public:
  explicit SimDisplay(ScreenSize size) : size_(size) {}
  ScreenSize screenSize() const override { return size_; }
  void setRenderQuality(RenderQuality) override {}
  void setStageAlignment(StageAlignment) override {}

 private:
  ScreenSize size_;
};

// Hands out a fixed list of values; running out is an error of the run.
class ScriptedRandom final : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<double> values) : values_(std::move(values)) {}
  double next() override;

 private:
  std::vector<double> values_;
  std::size_t used_ = 0;
};

}  // namespace qwel::sim
