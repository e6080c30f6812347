/*
 * Converts the finished scene tree into ordered JSON, whose keys keep the order written here.
 * sceneJson writes the document header and hands the root to element, which calls itself for child
 * elements and uses the small helpers for numbers, rects and text fields. Sprites must have been
 * baked and placed before this runs, because an art run without a sprite is left out.
 */
#include "scene_json.hpp"

#include <cmath>
#include <cstdint>

namespace qwel::bake {

namespace {

using Json = nlohmann::ordered_json;

// Numbers rounded to 1e-6 so that float noise (1.0000000000000002, -0) stays
// out of the file; whole numbers are written as integers.
Json number(double v) {
    // For example 0.30000000000000004 becomes 0.3, and -0 passes the whole-number test below and
    // is written as 0.
    const double r = std::round(v * 1e6) / 1e6;
    // The 1e15 limit keeps the integer cast in range. Infinities and NaN fail the condition, so
    // they are never cast.
    if (r == std::trunc(r) && std::abs(r) < 1e15) return static_cast<std::int64_t>(r);
    return r;
}

Json rect(const Rect& r) { return Json::array({number(r.x), number(r.y), number(r.w), number(r.h)}); }

// Every key is written even when unused: a missing stroke becomes null rather than being dropped.
// Colours stay plain integers.
Json text(const TextField& t) {
    return Json{
        {"value", t.value},
        {"fontSize", number(t.fontSize)},
        {"fill", t.fill},
        {"stroke", t.stroke ? Json(*t.stroke) : Json(nullptr)},
        {"strokeWidth", number(t.strokeWidth)},
        {"anchor", t.anchor},
        {"x", number(t.x)},
        {"y", number(t.y)},
        {"family", t.family},
        {"weight", t.weight},
    };
}

// Walks the items in their stored back-to-front order, since the array order is the draw order. An
// item with a child element recurses; otherwise it is art, which is skipped when it painted
// nothing.
Json element(const Element& e) {
    Json items = Json::array();
    for (const auto& item : e.items) {
        if (item.element) {
            items.push_back(Json{{"element", element(*item.element)}});
        } else if (const auto& s = item.art.sprite) {
            // rect and bounds are in element units and get rounded, while uv holds whole atlas
            // pixels and is written as it is.
            items.push_back(Json{{"sprite", Json{{"pose", item.art.pose},
                                                 {"rect", rect(s->rect)},
                                                 {"bounds", rect(s->bounds)},
                                                 {"uv", Json::array({s->u, s->v, s->width, s->height})}}}});
        }
    }
    const auto& t = e.transform;
    return Json{
        {"name", e.name},
        {"id", e.id},
        {"x", number(t.x)},
        {"y", number(t.y)},
        {"rotation", number(t.rotation)},
        {"scaleX", number(t.scaleX)},
        {"scaleY", number(t.scaleY)},
        {"alpha", number(e.alpha)},
        {"visible", e.visible},
        {"poses", e.poses},
        {"text", e.text ? text(*e.text) : Json(nullptr)},
        {"items", std::move(items)},
    };
}

}  // namespace

// scene.root must be set, as it is dereferenced without a check.
nlohmann::ordered_json sceneJson(const Scene& scene, const AtlasInfo& atlas) {
    return Json{
        {"format", kFormat},
        {"design", Json::array({number(scene.width), number(scene.height)})},
        {"pixelScale", atlas.pixelScale},
        {"atlas", Json{{"image", atlas.image}, {"size", Json::array({atlas.width, atlas.height})}}},
        {"root", element(*scene.root)},
    };
}

}  // namespace qwel::bake
