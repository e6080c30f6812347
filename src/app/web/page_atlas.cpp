#include "app/web/page_atlas.hpp"

#include <emscripten.h>

namespace {

EM_JS(void, qwel_page_request_atlas, (const char* file), { qwelPage.loadAtlas(UTF8ToString(file)); });

// GLctx: Emscripten's current WebGL context, whose texture the renderer bound.
EM_JS(void, qwel_page_upload_level, (int level), { qwelPage.uploadAtlasLevel(GLctx, level); });

}  // namespace

namespace qwel::web {

void requestPageAtlas(const std::string& texFile) { qwel_page_request_atlas(texFile.c_str()); }

gl::AtlasTexture pageAtlas(const std::vector<std::pair<int, int>>& levelSizes, double unitsPerTexel) {
  gl::AtlasTexture t;
  t.unitsPerTexel = unitsPerTexel;
  for (const auto& [w, h] : levelSizes) t.levels.push_back({w, h, 0, 0});
  t.uploadLevel = [](std::size_t level) { qwel_page_upload_level(static_cast<int>(level)); };
  return t;
}

}  // namespace qwel::web
