// qwel-web-atlas ASSETS OUT: the atlas's size classes for the page. For
// each class the scene names (atlas-2x.tex), writes every level as a
// lossless WebP (atlas-2x.0.webp, ...) and atlas-2x.json listing them with
// their sizes, which the page fetches, has the browser decode, and uploads.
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
      for (std::size_t i = 0; i < texture.levels.size(); ++i) {
        const auto& l = texture.levels[i];
        qwel::gl::decompressLevel(texture, i, pixels);
        const auto webp = qwel::tools::encodeExactWebp(pixels, l.width, l.height);
        const std::string name = stem + "." + std::to_string(i) + ".webp";
        if (!webp || !writeFile(out / name, *webp)) {
          std::cerr << "qwel-web-atlas: cannot write " << (out / name).string() << '\n';
          return 1;
        }
        levels.push_back({{"file", name}, {"width", l.width}, {"height", l.height}});
      }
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
