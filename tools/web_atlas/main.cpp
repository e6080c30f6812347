// qwel-web-atlas ASSETS OUT: the atlas's size classes for the page. For
// each class the scene names (atlas-2x.tex), writes its largest level as
// bands of lossy WebP with lossless alpha (atlas-2x.0.0.webp, ...; see
// bands.hpp) and atlas-2x.json listing every level's size and level 0's
// bands (and the classes between 1x and 2x made for phones, kWebClassScales
// in web_classes.hpp); the page fetches and decodes the one picture, uploads
// it and has the GPU make the smaller levels from it (a box filter of the
// premultiplied level, as the baked chain is made), which saves a quarter of
// the bytes. It also writes the page's scene.json (the web's classes added)
// and, made from it and from font.json, their compact baked forms scene.bin
// and font.bin, which the program reads without a JSON parse.
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/gl/atlas_texture.hpp"
#include "platform/gl/baked_font_binary.hpp"
#include "runtime/scene_binary.hpp"
#include "runtime/scene_loader.hpp"
#include "bands.hpp"
#include "resample.hpp"
#include "web_classes.hpp"
#include "webp_level.hpp"

namespace {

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
    // Each class is encoded on a thread of its own: at full effort one takes
    // about a minute.
    std::vector<std::future<void>> encodings;
    const auto encode = [&](std::string stem, qwel::tools::Picture top) {
      encodings.push_back(std::async(std::launch::async, [&out, stem = std::move(stem), top = std::move(top)] {
        writeClass(out, stem, top);
      }));
    };
    qwel::tools::Picture largest;
    for (const qwel::AtlasTextureClass& c : scene.atlasTextures) {
      const qwel::gl::AtlasTexture texture = qwel::gl::readAtlasTexture((assets / c.file).string(), 1);
      qwel::tools::Picture top{texture.levels.at(0).width, texture.levels.at(0).height, {}};
      qwel::gl::decompressLevel(texture, 0, top.rgba);
      largest = top;  // the classes come smallest first
      encode(std::filesystem::path(c.file).stem().string(), std::move(top));
    }
    const double largestScale = scene.atlasTextures.back().scale;
    std::ifstream in(assets / "scene.json", std::ios::binary);
    nlohmann::json doc = nlohmann::json::parse(in);
    for (const double scale : qwel::tools::kWebClassScales) {
      if (scale * 2 < largestScale || scale >= largestScale) continue;
      std::ostringstream stem;
      stem << "atlas-" << scale << "x";
      encode(stem.str(), qwel::tools::scaleDown(largest, scale / largestScale));
      doc["atlas"]["textures"].push_back({{"file", stem.str() + ".tex"}, {"scale", scale}});
    }
    for (auto& e : encodings) e.get();  // rethrows a class's failure
    // The page's scene lists the web's classes with the baked ones; written
    // without indentation, a third of the bytes for the page to fetch and parse.
    const std::string pageScene = doc.dump();
    if (!writeFile(out / "scene.json", pageScene + "\n"))
      throw std::runtime_error("cannot write " + (out / "scene.json").string());
    if (!writeFile(out / "scene.bin", qwel::sceneToBinary(qwel::loadSceneText(pageScene, "the page's scene.json"))))
      throw std::runtime_error("cannot write " + (out / "scene.bin").string());
    const qwel::gl::BakedFont font = qwel::gl::loadBakedFont((assets / "font.json").string());
    if (!writeFile(out / "font.bin", qwel::gl::fontToBinary(font)))
      throw std::runtime_error("cannot write " + (out / "font.bin").string());
  } catch (const std::exception& e) {
    std::cerr << "qwel-web-atlas: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
