// A runtime with a small element tree and a log of callbacks, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"

namespace qwel::testing {

inline Micros ms(double v) { return millisToMicros(v); }

class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeTest() {
    box = &root.addChild(std::make_unique<Element>("box"));
    box->setNaturalBounds({0, 0, 100, 50});
    inner = &box->addChild(std::make_unique<Element>("inner"));
    inner->setNaturalBounds({0, 0, 10, 10});
    rt.input().setStage(&root);
  }
  void at(double millis) { rt.advanceTo(ms(millis)); }
  // A callback that records the instant and a label.
  std::function<void()> note(std::string label) {
    return [this, label] { log.push_back(sim(rt.now()) + " " + label); };
  }
  static std::string sim(Micros t) { return std::to_string(t / 1000) + "." + std::to_string(t % 1000); }

  Runtime rt;
  Element root{"GameScene"};
  Element* box;
  Element* inner;
  std::vector<std::string> log;
};

}  // namespace qwel::testing
