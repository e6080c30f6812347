// A seeded random source that gives the same sequence on every platform.
#pragma once

#include <cstdint>
#include <random>

#include "seams/random_source.hpp"

namespace qwel {

class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
  // 53 random bits scaled into [0, 1): mt19937_64 is fully specified by the
  // standard, unlike the library's distributions.
  double next() override { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace qwel
