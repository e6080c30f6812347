// The scene tree the baker builds from the SVG and writes out as scene.json.
#pragma once

#include "rect.hpp"
#include "run_document.hpp"
#include "transform.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qwel::bake {

// A text field, drawn by the runtime with its bitmap font.
struct TextField {
    std::string value;
    double fontSize = 16;
    std::uint32_t fill = 0;
    std::optional<std::uint32_t> stroke;
    double strokeWidth = 0;
    std::string anchor = "start";
    double x = 0, y = 0;  // baseline origin, element-local
    std::string family;
    int weight = 400;
};

// Where a baked run ended up.
struct Sprite {
    Rect rect;    // raster placement, element-local units
    Rect bounds;  // geometric extent without strokes or anti-aliasing
    int u = 0, v = 0, width = 0, height = 0;  // the raster in the atlas, pixels
};

// Consecutive art of one element (or one pose of it), baked into one sprite.
struct ArtRun {
    int pose = 0;       // 0: drawn in every pose
    std::string label;  // names the run in messages
    std::unique_ptr<RunDocument> svg;
    std::optional<Sprite> sprite;  // empty until baked, and for art that paints nothing
};

struct Element;

// One entry of an element's back-to-front draw list.
struct Item {
    std::unique_ptr<Element> element;  // a child element, or else
    ArtRun art;                        // a run of art
};

struct Element {
    std::string id, name;
    Transform transform;
    double alpha = 1;
    bool visible = true;
    int poses = 0;
    std::optional<TextField> text;
    std::vector<Item> items;
};

struct Scene {
    double width = 0, height = 0;  // the design area (the root viewBox)
    std::unique_ptr<Element> root;
};

}  // namespace qwel::bake
