// The art atlas as the page hands it over: its largest level a WebP the
// browser decoded, uploaded into the renderer's texture from the page's side
// (the GPU makes the smaller levels), so the atlas never passes through the
// wasm heap. The page drops its picture once uploaded.
#pragma once

#include <string>
#include <vector>

#include "platform/gl/atlas_texture.hpp"

namespace qwel::web {

// Where the page decodes the atlas's pictures: in its workers, off the
// page's thread, or on the page's thread into plain pixels, for a browser
// whose GL refuses the pictures its workers made (WebKitGTK's does).
enum class PageAtlasDecode { Workers, PixelsHere };

// Asks the page for the size class whose baked file is texFile
// ("atlas-2x.tex"), decoded as decode says; the page answers with each
// level's size and then ready (again after a lost context: it keeps no copy).
void requestPageAtlas(const std::string& texFile, PageAtlasDecode decode);

// One level as the page describes it: its size, and whether the page holds
// its picture (else the GPU makes it from the level above).
struct PageAtlasLevel {
  int width = 0, height = 0;
  bool picture = false;
};

// The atlas whose levels the page holds: sizes as the page gave them, and
// uploads that copy the page's pictures into the bound texture. When a level
// has no picture, only level 0 is uploaded and the renderer has the GPU make
// the chain after the first frame.
gl::AtlasTexture pageAtlas(const std::vector<PageAtlasLevel>& levels, double unitsPerTexel);

}  // namespace qwel::web
