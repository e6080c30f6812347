// The runtime's present instant. Only the runtime's event loop moves it.
#pragma once

#include "runtime/time.hpp"

namespace qwel {

class Clock {
 public:
  Micros now() const { return now_; }
  void setNow(Micros t) { now_ = t; }

 private:
  Micros now_ = 0;
};

}  // namespace qwel
