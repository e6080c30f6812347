#include "app/web/page_atlas.hpp"

#include "platform/web/page.hpp"

namespace qwel::web {

void requestPageAtlas(const std::string& texFile, PageAtlasDecode decode) {
  page::requestAtlas(texFile, decode == PageAtlasDecode::PixelsHere);
}

gl::AtlasTexture pageAtlas(const std::vector<PageAtlasLevel>& levels, double unitsPerTexel) {
  gl::AtlasTexture t;
  t.unitsPerTexel = unitsPerTexel;
  for (const PageAtlasLevel& l : levels) {
    t.levels.push_back({l.width, l.height, 0, 0});
    // A level without its picture: the GPU makes the chain from level 0.
    if (!l.picture) t.gpuMipmaps = true;
  }
  t.uploadLevel = [](std::size_t level) { page::uploadAtlasLevel(static_cast<int>(level)); };
  return t;
}

}  // namespace qwel::web
