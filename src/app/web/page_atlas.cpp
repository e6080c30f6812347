#include "app/web/page_atlas.hpp"

#include <emscripten.h>

namespace {

EM_JS(void, qwel_page_request_atlas, (const char* file), { qwelPage.loadAtlas(UTF8ToString(file)); });

// The texture the page filled, entered in Emscripten's table of GL names
// (as glGenTextures enters its own): its name, and its size through
// width and height; 0 when the page has none.
EM_JS(unsigned, qwel_page_take_atlas_texture, (int* width, int* height), {
  const t = qwelPage.takeAtlasTexture();
  if (!t) return 0;
  const name = GL.getNewId(GL.textures);
  t.texture.name = name;
  GL.textures[name] = t.texture;
  HEAP32[width >> 2] = t.width;
  HEAP32[height >> 2] = t.height;
  return name;
});

}  // namespace

namespace qwel::web {

void requestPageAtlas(const std::string& texFile) { qwel_page_request_atlas(texFile.c_str()); }

gl::AtlasTexture pageAtlas(const std::vector<PageAtlasLevel>& levels, double unitsPerTexel) {
  gl::AtlasTexture t;
  t.unitsPerTexel = unitsPerTexel;
  for (const PageAtlasLevel& l : levels) {
    t.levels.push_back({l.width, l.height, 0, 0});
    // A level without its picture: the GPU makes the chain from level 0.
    if (!l.picture) t.gpuMipmaps = true;
  }
  t.texture = qwel_page_take_atlas_texture(&t.textureWidth, &t.textureHeight);
  return t;
}

}  // namespace qwel::web
