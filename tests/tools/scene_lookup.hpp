// Helpers for reading a baked scene in tests.
#pragma once

#include "bake.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace qwel::bake::testing {

using Json = nlohmann::ordered_json;

// A suite that bakes one document once and shares the result among its tests.
// Source::path() names the document.
template <typename Source>
class BakedOnce : public ::testing::Test {
protected:
    static void SetUpTestSuite() { result_ = new BakeResult(bakeFile(Source::path())); }
    static void TearDownTestSuite() {
        delete result_;
        result_ = nullptr;
    }
    static const BakeResult& baked() { return *result_; }

private:
    static inline BakeResult* result_ = nullptr;
};

// The game's scene, assets/scene.svg.
struct GameSceneSvg {
    static std::filesystem::path path() { return QWEL_SCENE_SVG; }
};

// The element at a dotted path below root ("pozione.effetto._mask"), or
// nullptr.
inline const Json* findElement(const Json& root, const std::string& path) {
    const Json* e = &root;
    std::istringstream parts(path);
    std::string name;
    while (std::getline(parts, name, '.')) {
        const Json* next = nullptr;
        for (const auto& item : (*e)["items"])
            if (item.contains("element") && item["element"]["name"] == name) next = &item["element"];
        if (!next) return nullptr;
        e = next;
    }
    return e;
}

inline const Json& element(const BakeResult& r, const std::string& path) {
    static const Json missing;
    const Json* e = findElement(r.scene["root"], path);
    EXPECT_NE(e, nullptr) << "no element " << path;
    return e ? *e : missing;
}

inline std::vector<Json> sprites(const Json& e) {
    std::vector<Json> out;
    for (const auto& item : e["items"])
        if (item.contains("sprite")) out.push_back(item["sprite"]);
    return out;
}

// The names of an element's items, back to front: child names, or
// "sprite" / "sprite:N" for pose N.
inline std::vector<std::string> itemNames(const Json& e) {
    std::vector<std::string> out;
    for (const auto& item : e["items"]) {
        if (item.contains("element"))
            out.push_back(item["element"]["name"]);
        else if (int pose = item["sprite"]["pose"]; pose)
            out.push_back("sprite:" + std::to_string(pose));
        else
            out.push_back("sprite");
    }
    return out;
}

// The atlas pixel at (x, y) within a sprite's uv rectangle (may lie outside it).
inline std::array<int, 4> pixel(const BakeResult& r, const Json& sprite, int x, int y) {
    const int ax = sprite["uv"][0].get<int>() + x, ay = sprite["uv"][1].get<int>() + y;
    const auto* p = &r.atlasRgba[(static_cast<std::size_t>(ay) * static_cast<std::size_t>(r.atlasWidth) +
                                  static_cast<std::size_t>(ax)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The pixel under the element-local point (lx, ly) of a sprite.
inline std::array<int, 4> pixelAt(const BakeResult& r, const Json& sprite, double lx, double ly, int scale = 2) {
    return pixel(r, sprite, static_cast<int>((lx - sprite["rect"][0].get<double>()) * scale),
                 static_cast<int>((ly - sprite["rect"][1].get<double>()) * scale));
}

inline std::array<double, 4> rectOf(const Json& value) {
    return {value[0].get<double>(), value[1].get<double>(), value[2].get<double>(), value[3].get<double>()};
}

}  // namespace qwel::bake::testing
