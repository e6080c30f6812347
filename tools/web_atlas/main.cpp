// qwel-web-atlas ASSETS OUT: the atlas's size classes for the page. For
// each class the scene names (atlas-2x.tex), writes its largest level as
// bands of lossy WebP with lossless alpha (atlas-2x.0.0.webp, ...; see
// bands.hpp) and atlas-2x.json listing every level's size and level 0's
// bands (and one class more for phones, kWebClassScale below);
// the page fetches and decodes the one picture, uploads
// it and has the GPU make the smaller levels from it (a box filter of the
// premultiplied level, as the baked chain is made), which saves a quarter of
// the bytes.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "platform/gl/atlas_texture.hpp"
#include "runtime/scene_loader.hpp"
#include "bands.hpp"
#include "resample.hpp"
#include "webp_level.hpp"

namespace {

// A class between 1x and 2x for the web only: a phone of 360 to 400 points
// at twice its points draws the stage at 1.1 to 1.25 pixels per unit, and
// 2x would send it two and a half times the texels it shows. Made from the
// 2x level by area sampling; the scene the page reads lists it.
constexpr double kWebClassScale = 1.25;

bool writeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// stem.0.<band>.webp and stem.json: the bands of level 0 and every level's
// size down to 1 x 1 (halved as GL sizes them), the smaller ones made by the GPU.
void writeClass(const std::filesystem::path& out, const std::string& stem, const qwel::tools::Picture& top) {
  nlohmann::json bands = nlohmann::json::array();
  for (const qwel::tools::Band& band : qwel::tools::cutBands(top)) {
    const auto webp = qwel::tools::encodeWebAtlasLevel(band.picture.rgba, band.picture.width, band.picture.height);
    const std::string name = stem + ".0." + std::to_string(bands.size()) + ".webp";
    if (!webp || !writeFile(out / name, *webp)) throw std::runtime_error("cannot write " + (out / name).string());
    bands.push_back({{"file", name}, {"y", band.y}});
  }
  nlohmann::json levels = nlohmann::json::array();
  for (int w = top.width, h = top.height;; w = std::max(1, w / 2), h = std::max(1, h / 2)) {
    levels.push_back({{"width", w}, {"height", h}});
    if (w == 1 && h == 1) break;
  }
  levels[0]["bands"] = bands;
  if (!writeFile(out / (stem + ".json"), nlohmann::json{{"levels", levels}}.dump() + "\n"))
    throw std::runtime_error("cannot write " + (out / (stem + ".json")).string());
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
    qwel::tools::Picture largest;
    for (const qwel::AtlasTextureClass& c : scene.atlasTextures) {
      const qwel::gl::AtlasTexture texture = qwel::gl::readAtlasTexture((assets / c.file).string(), 1);
      qwel::tools::Picture top{texture.levels.at(0).width, texture.levels.at(0).height, {}};
      qwel::gl::decompressLevel(texture, 0, top.rgba);
      writeClass(out, std::filesystem::path(c.file).stem().string(), top);
      largest = std::move(top);  // the classes come smallest first
    }
    const double largestScale = scene.atlasTextures.back().scale;
    if (kWebClassScale * 2 >= largestScale && kWebClassScale < largestScale) {
      std::ostringstream stem;
      stem << "atlas-" << kWebClassScale << "x";
      writeClass(out, stem.str(), qwel::tools::scaleDown(largest, kWebClassScale / largestScale));
      // The page's scene lists the class with the baked ones.
      std::ifstream in(assets / "scene.json", std::ios::binary);
      nlohmann::json doc = nlohmann::json::parse(in);
      doc["atlas"]["textures"].push_back({{"file", stem.str() + ".tex"}, {"scale", kWebClassScale}});
      if (!writeFile(out / "scene.json", doc.dump(2) + "\n"))
        throw std::runtime_error("cannot write " + (out / "scene.json").string());
    }
  } catch (const std::exception& e) {
    std::cerr << "qwel-web-atlas: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
