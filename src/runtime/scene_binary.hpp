// The scene description in a compact baked form, made at bake time from the
// JSON one (which stays the authored source): the same tree, its numbers as
// 8-byte doubles, read with a few copies instead of a JSON parse. The web
// build reads it at start-up, where parsing the JSON was most of main().
//
//   "QWELSCN1", pixelScale, atlas image, atlas width, atlas height,
//   texture classes (count; file, scale each), then the root element:
//   name, x, y, rotation, scaleX, scaleY, alpha, visible, poses,
//   text (0, or 1 and value, fontSize, fill, stroke (0, or 1 and colour),
//   strokeWidth, anchor, origin x, origin y, weight), items (count; each
//   0 and a sprite: pose, rect, bounds, uv; or 1 and an element).
// Whole numbers are 4 bytes, flags and kinds 1, texts a count and bytes,
// all little-endian.
#pragma once

#include <string>
#include <string_view>

#include "runtime/scene_loader.hpp"

namespace qwel {

std::string sceneToBinary(const LoadedScene& scene);

// Throws SceneError naming nameForErrors (and the element, when inside one)
// when the bytes are not a whole, well-formed description.
LoadedScene loadSceneBinary(std::string_view bytes, const std::string& nameForErrors);
LoadedScene loadSceneBinaryFile(const std::string& path);

}  // namespace qwel
