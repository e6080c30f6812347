// The random source seam: uniform numbers in [0, 1).
#pragma once

#include <stdexcept>

namespace qwel {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual double next() = 0;
};

// Thrown by a scripted source that has no values left.
class RandomExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qwel
