// scene.json: the baked element tree as FORMAT.md describes it.
#pragma once

#include "scene.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace qwel::bake {

inline constexpr std::string_view kFormat = "qwel-scene/1";

struct AtlasInfo {
    std::string image;
    int width = 0, height = 0;
    int pixelScale = 2;
};

nlohmann::ordered_json sceneJson(const Scene& scene, const AtlasInfo& atlas);

}  // namespace qwel::bake
