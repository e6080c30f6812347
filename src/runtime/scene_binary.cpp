/*
 * Saves a loaded scene as a compact byte string and rebuilds it. The format carries no field
 * names, so the writer and the reader must go through the fields in exactly the same order, and a
 * change to one needs the same change in the other. Both recurse through the element tree,
 * following each element's items in draw order. Errors gather context on the way out: the
 * element's dotted path first, then the name of the scene.
 */
#include "runtime/scene_binary.hpp"

#include "runtime/byte_stream.hpp"
#include "runtime/file_bytes.hpp"

namespace qwel {

namespace {

constexpr std::string_view kMagic = "QWELSCN1";
// These tags are part of the stored format: changing one makes scenes already baked unreadable or
// misread.
constexpr std::uint8_t kSpriteItem = 0;
constexpr std::uint8_t kElementItem = 1;
// The least bytes a texture class and an item can take, for checking counts.
constexpr std::size_t kMinClassBytes = 4 + 8;
constexpr std::size_t kMinItemBytes = 1 + 4 + 12 * 8;

// The shown pose, rotationX and tint are not stored, so a loaded element starts with pose 1, no
// tilt and no tint. Natural bounds are left out too, as the reader works them out again.
void writeElement(ByteWriter& w, const Element& e) {
  w.text(e.name());
  for (const double v : {e.x(), e.y(), e.rotation(), e.scaleX(), e.scaleY(), e.alpha()}) w.f64(v);
  w.u8(e.visible() ? 1 : 0);
  w.u32(static_cast<std::uint32_t>(e.poseCount()));
  if (const auto& t = e.textStyle()) {
    w.u8(1);
    w.text(e.text());
    w.f64(t->fontSize);
    w.u32(t->fill);
    w.u8(t->stroke ? 1 : 0);
    if (t->stroke) w.u32(*t->stroke);
    w.f64(t->strokeWidth);
    w.u8(static_cast<std::uint8_t>(t->anchor));
    w.f64(t->origin.x);
    w.f64(t->origin.y);
    w.u32(static_cast<std::uint32_t>(t->weight));
  } else {
    w.u8(0);
  }
  w.u32(static_cast<std::uint32_t>(e.items().size()));
  // Children are written where they fall in the draw order, and only if an item refers to them.
  // Their indexes are not stored: the reader numbers sprites and children anew as they arrive.
  for (const Element::Item& item : e.items()) {
    if (item.isChild) {
      w.u8(kElementItem);
      writeElement(w, *e.children()[item.index]);
    } else {
      const Sprite& s = e.sprites()[item.index];
      w.u8(kSpriteItem);
      w.u32(static_cast<std::uint32_t>(s.pose));
      w.rect(s.rect);
      w.rect(s.bounds);
      w.rect(s.uv);
    }
  }
}

// A whole number in [lo, hi], else an error naming what it is.
std::uint32_t wholeIn(ByteReader& r, std::uint32_t lo, std::uint32_t hi, const char* what) {
  const std::uint32_t v = r.u32();
  // A pose count of 0, for instance, is reported as "poses 0 outside 1.." followed by the limit.
  if (v < lo || v > hi) r.fail(std::string(what) + " " + std::to_string(v) + " outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

// Strict on purpose: a byte such as 2 points to damaged or misaligned data and must not pass as
// true.
bool flag(ByteReader& r, const char* what) {
  const std::uint8_t v = r.u8();
  if (v > 1) r.fail(std::string("'") + what + "' is neither 0 nor 1");
  return v == 1;
}

std::unique_ptr<Element> readElement(ByteReader& r, const std::string& where, bool isRoot, int depth) {
  const std::string name = r.text();
  const std::string here = where.empty() ? name : where + "." + name;
  // Checked before going any deeper, so that a file cannot drive the recursion without bound. The
  // root is depth 0, and a depth equal to the limit is still accepted.
  if (depth > kMaxSceneElementDepth)
    throw SceneError("element '" + here + "': elements are nested deeper than " +
                     std::to_string(kMaxSceneElementDepth) + " levels");
  try {
    auto e = std::make_unique<Element>(name);
    e->setX(r.f64());
    e->setY(r.f64());
    e->setRotation(r.f64());
    e->setScaleX(r.f64());
    e->setScaleY(r.f64());
    e->setAlpha(r.f64());
    e->setVisible(flag(r, "visible"));
    // Read ahead of the items, because each sprite's pose is checked against this count.
    e->setPoseCount(static_cast<int>(wholeIn(r, 1, kMaxScenePoses, "poses")));
    if (flag(r, "text")) {
      std::string value = r.text();
      TextStyle t;
      t.fontSize = r.f64();
      t.fill = wholeIn(r, 0, 0xFFFFFF, "fill");
      if (flag(r, "stroke")) t.stroke = wholeIn(r, 0, 0xFFFFFF, "stroke");
      t.strokeWidth = r.f64();
      const std::uint8_t anchor = r.u8();
      // Checked before the cast, so that the enum never holds a value outside its three names.
      if (anchor > static_cast<std::uint8_t>(TextStyle::Anchor::End)) r.fail("an anchor that is none of start, middle, end");
      t.anchor = static_cast<TextStyle::Anchor>(anchor);
      t.origin.x = r.f64();
      t.origin.y = r.f64();
      t.weight = static_cast<int>(wholeIn(r, 1, 1000, "weight"));
      e->setTextStyle(t);
      e->setText(std::move(value));
    }
    const std::uint32_t items = r.count(kMinItemBytes, "items");
    for (std::uint32_t i = 0; i < items; ++i) {
      const std::uint8_t kind = r.u8();
      if (kind == kSpriteItem) {
        const auto pose = static_cast<int>(wholeIn(r, 0, kMaxScenePoses, "pose"));
        if (pose > e->poseCount()) r.fail("a sprite names pose " + std::to_string(pose));
        // Braced initialisers are evaluated from left to right, so the three reads fill rect,
        // bounds and uv in the order they were written; ordinary function arguments would not
        // promise that.
        Sprite s{pose, r.rect(), r.rect(), r.rect()};
        e->sprites().push_back(s);
        e->items().push_back({false, e->sprites().size() - 1});
      } else if (kind == kElementItem) {
        // Children of the root get an empty prefix, so paths in errors leave out the root's name,
        // as Element::path does.
        e->addChild(readElement(r, isRoot ? std::string() : here, false, depth + 1));
        e->items().push_back({true, e->children().size() - 1});
      } else {
        r.fail("an item is neither a sprite nor an element");
      }
    }
    // Has to wait until the sprites and children are in place; by then the children have had their
    // own bounds set in the recursion.
    setNaturalBoundsFromParts(*e);
    return e;
  } catch (const SceneError&) {
    // Passed on unchanged, so that an error already carrying a nested element's path is not
    // wrapped again by each of its ancestors.
    throw;
  } catch (const std::exception& ex) {
    throw SceneError("element '" + here + "': " + ex.what());
  }
}

}  // namespace

std::string sceneToBinary(const LoadedScene& scene) {
  ByteWriter w;
  w.raw(kMagic);
  w.f64(scene.pixelScale);
  w.text(scene.atlasImage);
  w.u32(static_cast<std::uint32_t>(scene.atlasWidth));
  w.u32(static_cast<std::uint32_t>(scene.atlasHeight));
  w.u32(static_cast<std::uint32_t>(scene.atlasTextures.size()));
  for (const AtlasTextureClass& c : scene.atlasTextures) {
    w.text(c.file);
    w.f64(c.scale);
  }
  // The scene must have a root, as it is dereferenced without a check.
  writeElement(w, *scene.root);
  return w.bytes();
}

LoadedScene loadSceneBinary(std::string_view bytes, const std::string& nameForErrors) {
  try {
    ByteReader r(bytes);
    if (!r.opensWith(kMagic)) throw SceneError("not a baked scene (it does not open with \"QWELSCN1\")");
    LoadedScene scene;
    scene.pixelScale = r.f64();
    scene.atlasImage = r.text();
    scene.atlasWidth = static_cast<int>(wholeIn(r, 0, kMaxSceneAtlasSide, "the atlas width"));
    scene.atlasHeight = static_cast<int>(wholeIn(r, 0, kMaxSceneAtlasSide, "the atlas height"));
    const std::uint32_t classes = r.count(kMinClassBytes, "texture classes");
    for (std::uint32_t i = 0; i < classes; ++i) {
      AtlasTextureClass c;
      c.file = r.text();
      c.scale = r.f64();
      scene.atlasTextures.push_back(std::move(c));
    }
    sortAtlasClasses(scene.atlasTextures);
    // The empty prefix and depth 0 are the starting point for the paths and the nesting limit.
    scene.root = readElement(r, "", true, 0);
    r.end();
    return scene;
  } catch (const std::exception& e) {
    // Puts the scene's name in front of whatever went wrong, and turns other exceptions into a
    // SceneError, so callers have one type to catch.
    throw SceneError(nameForErrors + ": " + e.what());
  }
}

LoadedScene loadSceneBinaryFile(const std::string& path) {
  const std::optional<std::string> bytes = readFileBytes(path);
  // Also reached when the file opens but reading it fails, as readFileBytes returns nothing in
  // both cases.
  if (!bytes) throw SceneError(path + ": cannot open the baked scene");
  return loadSceneBinary(*bytes, path);
}

}  // namespace qwel
