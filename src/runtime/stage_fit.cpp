#include "runtime/stage_fit.hpp"

#include <algorithm>

namespace qwel {

StageFit StageFit::forScreen(int widthPx, int heightPx, StageAlignment alignment) {
  const double w = std::max(1, widthPx), h = std::max(1, heightPx);
  StageFit f;
  if (h > 1.5 * w) {
    // Taller: the width decides; the bottom edges meet (or the middles).
    f.scale = w / kDesignWidth;
    f.offsetX = 0;
    f.offsetY = h - kDesignHeight * f.scale;
    if (alignment == StageAlignment::Centre) f.offsetY /= 2;
  } else {
    // Wider (or exactly 2:3): the height decides; centred across.
    f.scale = h / kDesignHeight;
    f.offsetX = (w - kDesignWidth * f.scale) / 2;
    f.offsetY = 0;
  }
  return f;
}

}  // namespace qwel
