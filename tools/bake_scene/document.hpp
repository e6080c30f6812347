// Reads the scene SVG into the element tree: which groups are elements, which
// are poses, which nodes are art and how art splits into runs around child
// elements, plus element transforms, visibility and text fields.
#pragma once

#include "scene.hpp"

#include <string>
#include <string_view>

namespace qwel::bake {

// The root element's name: it is the scene itself.
inline constexpr std::string_view kRootName = "GameScene";

// svgText is the whole document; file names it in error messages.
Scene readScene(std::string_view svgText, const std::string& file);

}  // namespace qwel::bake
