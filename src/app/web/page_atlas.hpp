// The art atlas as the page hands it over: its largest level a WebP the
// browser decoded, uploaded into the renderer's texture from the page's side
// (the GPU makes the smaller levels), so the atlas never passes through the
// wasm heap. The page drops its picture once uploaded.
#pragma once

#include <string>

#include "platform/gl/atlas_texture.hpp"

namespace qwel::web {

// Asks the page for the size class whose baked file is texFile
// ("atlas-2x.tex"); the page answers with each level's size and then ready
// (again after a lost context: it keeps no copy).
void requestPageAtlas(const std::string& texFile);

// The atlas whose levels the page holds: sizes as the page gave them, and
// uploads that copy the page's pictures into the bound texture.
gl::AtlasTexture pageAtlas(const std::vector<std::pair<int, int>>& levelSizes, double unitsPerTexel);

}  // namespace qwel::web
