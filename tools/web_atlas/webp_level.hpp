// One atlas level as a lossless WebP that keeps every byte, the colour
// under a fully transparent texel included (the levels are premultiplied,
// and the page uploads the decoded bytes as they are).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qwel::tools {

// Nothing when the encoder refuses the picture.
std::optional<std::string> encodeExactWebp(const std::vector<std::uint8_t>& rgba, int width, int height);

}  // namespace qwel::tools
