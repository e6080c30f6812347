/*
 * Copies a level's rows, top to bottom, into separate pictures, each band as tall as the first
 * except perhaps the last.
 */
#include "bands.hpp"

#include <algorithm>
#include <cstddef>

namespace qwel::tools {

std::vector<Band> cutBands(const Picture& level, int count) {
  constexpr int kBlock = 16;
  const int blocks = (level.height + kBlock - 1) / kBlock;
  // Both divisions round up: 100 rows are 7 blocks, so 2 blocks a band, giving 32, 32, 32 and 4
  // rows.
  const int perBand = std::max(1, (blocks + std::max(1, count) - 1) / std::max(1, count)) * kBlock;
  const std::size_t row = static_cast<std::size_t>(level.width) * 4;
  std::vector<Band> bands;
  for (int y = 0; y < level.height; y += perBand) {
    const int rows = std::min(perBand, level.height - y);
    const auto from = level.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row);
    bands.push_back({y, {level.width, rows, {from, from + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(rows) * row)}}});
  }
  return bands;
}

}  // namespace qwel::tools
