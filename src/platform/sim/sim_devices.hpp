// Deterministic doubles of the small seams: the display and the scripted
// random source. The sim's other devices are the null ones: its readings and
// picture loads come from the script.
#pragma once

#include <string>
#include <vector>

#include "seams/devices.hpp"
#include "seams/random_source.hpp"

namespace qwel::sim {

// No picture is drawn; the alignment is kept to tell which stage points
// lie on the screen.
class SimDisplay final : public Display {
 public:
  explicit SimDisplay(ScreenSize size) : size_(size) {}
  ScreenSize screenSize() const override { return size_; }
  void setRenderQuality(RenderQuality) override {}
  void setStageAlignment(StageAlignment a) override { alignment_ = a; }
  StageAlignment alignment() const { return alignment_; }

 private:
  ScreenSize size_;
  StageAlignment alignment_ = StageAlignment::Bottom;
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
