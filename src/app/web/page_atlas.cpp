#include "app/web/page_atlas.hpp"

#include <emscripten.h>

namespace {

EM_JS(void, qwel_page_request_atlas, (const char* file, int pixelsHere), {
  qwelPage.loadAtlas(UTF8ToString(file), pixelsHere !== 0);
});

// GLctx: Emscripten's current WebGL context, whose texture the renderer bound.
EM_JS(void, qwel_page_upload_level, (int level), { qwelPage.uploadAtlasLevel(GLctx, level); });

}  // namespace

namespace qwel::web {

void requestPageAtlas(const std::string& texFile, PageAtlasDecode decode) {
  qwel_page_request_atlas(texFile.c_str(), decode == PageAtlasDecode::PixelsHere ? 1 : 0);
}

gl::AtlasTexture pageAtlas(const std::vector<PageAtlasLevel>& levels, double unitsPerTexel) {
  gl::AtlasTexture t;
  t.unitsPerTexel = unitsPerTexel;
  for (const PageAtlasLevel& l : levels) {
    t.levels.push_back({l.width, l.height, 0, 0});
    // A level without its picture: the GPU makes the chain from level 0.
    if (!l.picture) t.gpuMipmaps = true;
  }
  t.uploadLevel = [](std::size_t level) { qwel_page_upload_level(static_cast<int>(level)); };
  return t;
}

}  // namespace qwel::web
