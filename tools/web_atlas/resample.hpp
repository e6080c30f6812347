// A premultiplied level scaled down by a factor between 1/2 and 1: each new
// texel the area-weighted mean of the texels it covers, so a sprite's edge
// reaches its neighbours no further than a halving of the chain does.
#pragma once

#include <cstdint>
#include <vector>

namespace qwel::tools {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// The new size is the old times factor, rounded up (the last column or row
// partly covered). Throws std::invalid_argument outside [0.5, 1].
Picture scaleDown(const Picture& from, double factor);

}  // namespace qwel::tools
