// qwel-web-atlas ASSETS OUT: the atlas's size classes for the page. For
// each class the scene names (atlas-2x.tex), writes its largest level as a
// lossy WebP with lossless alpha (atlas-2x.0.webp) and atlas-2x.json listing
// every level's size; the page fetches and decodes the one picture, uploads
// it and has the GPU make the smaller levels from it (a box filter of the
// premultiplied level, as the baked chain is made), which saves a quarter of
// the bytes.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "platform/gl/atlas_texture.hpp"
#include "runtime/scene_loader.hpp"
#include "webp_level.hpp"

namespace {

bool writeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qwel-web-atlas ASSETS OUT\n";
    return 2;
  }
  const std::filesystem::path assets = argv[1], out = argv[2];
  try {
    std::filesystem::create_directories(out);
    const qwel::LoadedScene scene = qwel::loadSceneFile((assets / "scene.json").string());
    for (const qwel::AtlasTextureClass& c : scene.atlasTextures) {
      const std::string stem = std::filesystem::path(c.file).stem().string();
      const qwel::gl::AtlasTexture texture = qwel::gl::readAtlasTexture((assets / c.file).string(), 1);
      nlohmann::json levels = nlohmann::json::array();
      std::vector<std::uint8_t> pixels;
      const auto& top = texture.levels.at(0);
      qwel::gl::decompressLevel(texture, 0, pixels);
      const auto webp = qwel::tools::encodeWebAtlasLevel(pixels, top.width, top.height);
      const std::string name = stem + ".0.webp";
      if (!webp || !writeFile(out / name, *webp)) {
        std::cerr << "qwel-web-atlas: cannot write " << (out / name).string() << '\n';
        return 1;
      }
      for (const auto& l : texture.levels) levels.push_back({{"width", l.width}, {"height", l.height}});
      levels[0]["file"] = name;
      if (!writeFile(out / (stem + ".json"), nlohmann::json{{"levels", levels}}.dump() + "\n")) {
        std::cerr << "qwel-web-atlas: cannot write " << (out / (stem + ".json")).string() << '\n';
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "qwel-web-atlas: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
