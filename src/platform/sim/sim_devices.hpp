// Deterministic doubles of the small seams: console, display, accelerometer,
// picture loader and the scripted random source.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_output.hpp"
#include "seams/devices.hpp"
#include "seams/picture.hpp"
#include "seams/random_source.hpp"

namespace qwel::sim {

class SimConsole final : public Console {
 public:
  explicit SimConsole(SimOutput& out) : out_(out) {}
  void log(std::string_view text) override { out_.console(text); }

 private:
  SimOutput& out_;
};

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

class SimAccelerometer final : public Accelerometer {
 public:
  void start(std::function<void(const AccelerometerReading&)> onReading) override { listener_ = std::move(onReading); }
  // A reading from the script; dropped when nothing listens yet.
  void deliver(const AccelerometerReading& r) {
    if (listener_) listener_(r);
  }

 private:
  std::function<void(const AccelerometerReading&)> listener_;
};

// Loads nothing by itself: the script says when a load ends and how.
class SimPictureLoader final : public PictureLoader {
 public:
  void load(std::string_view path, std::function<void(const Picture&)> onComplete) override {
    pending_.push_back({std::string(path), std::move(onComplete)});
  }
  // Ends the oldest pending load; false when none is pending.
  bool finish(bool loaded);

 private:
  struct Pending {
    std::string path;
    std::function<void(const Picture&)> onComplete;
  };
  std::vector<Pending> pending_;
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
