// A level of the page's atlas cut into bands of whole rows, each its own
// WebP: the browser decodes pictures side by side on its own threads, so a
// level in four bands is in the page in about a quarter of the time one
// picture takes, and the bands go into the texture one under the other.
#pragma once

#include <vector>

#include "resample.hpp"

namespace qwel::tools {

inline constexpr int kWebAtlasBands = 4;

struct Band {
  int y = 0;  // its first row in the level
  Picture picture;
};

// `count` bands of 16-row blocks (the encoder's), the last taking what is
// left; fewer when the picture has fewer blocks. Together they are the picture.
std::vector<Band> cutBands(const Picture& level, int count = kWebAtlasBands);

}  // namespace qwel::tools
