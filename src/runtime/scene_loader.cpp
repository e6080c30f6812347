#include "runtime/scene_loader.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>

#include "runtime/file_bytes.hpp"
#include "runtime/json_numbers.hpp"

namespace qwel {

namespace {

using nlohmann::json;

// Elements nest a handful of levels in any real scene; a description nested
// deeper is refused before it can exhaust the stack. Each element level is
// three JSON levels (element, items, item).
constexpr int kMaxElementDepth = kMaxSceneElementDepth;
// Comes to 3 * 64 + 8 = 200. An element at depth d opens bracket 2 + 3d, so the deepest one
// allowed opens the 194th, and a sprite's rectangle inside it the 198th, still under the cap.
constexpr std::size_t kMaxJsonDepth = 3 * kMaxElementDepth + 8;
constexpr long long kMaxPoses = kMaxScenePoses;
constexpr long long kMaxAtlasSide = kMaxSceneAtlasSide;

Color colorOf(const json& j, const char* key) { return static_cast<Color>(wholeNumberIn(j, 0, 0xFFFFFF, key)); }

Rect rectOf(const json& j) {
  if (!j.is_array() || j.size() != 4) throw std::invalid_argument("a rectangle must be [x, y, w, h]");
  return {j[0].get<double>(), j[1].get<double>(), j[2].get<double>(), j[3].get<double>()};
}

TextStyle textOf(const json& j) {
  TextStyle s;
  s.fontSize = j.value("fontSize", 32.0);
  s.fill = static_cast<Color>(wholeNumberAt(j, "fill", kWhite, 0, 0xFFFFFF));
  if (const auto stroke = j.find("stroke"); stroke != j.end() && !stroke->is_null()) s.stroke = colorOf(*stroke, "stroke");
  s.strokeWidth = j.value("strokeWidth", 0.0);
  const std::string anchor = j.value("anchor", "start");
  // An unknown anchor word falls back to Start without an error; a value that is not a string
  // throws.
  s.anchor = anchor == "middle" ? TextStyle::Anchor::Middle
             : anchor == "end"  ? TextStyle::Anchor::End
                                : TextStyle::Anchor::Start;
  s.origin = {j.value("x", 0.0), j.value("y", 0.0)};
  s.weight = static_cast<int>(wholeNumberAt(j, "weight", 400, 1, 1000));
  return s;
}

// `where` is the dotted path of the parent ("" below the root), for messages.
std::unique_ptr<Element> elementOf(const json& j, const std::string& where, bool isRoot, int depth) {
  // Read outside the try because the messages below need it. A child without a name is therefore
  // reported under its parent's path, and a root without one under the file name alone.
  const std::string name = j.at("name").get<std::string>();
  const std::string here = where.empty() ? name : where + "." + name;
  if (depth > kMaxElementDepth)
    throw SceneError("element '" + here + "': elements are nested deeper than " + std::to_string(kMaxElementDepth) +
                     " levels");
  try {
    auto e = std::make_unique<Element>(name);
    e->setX(j.value("x", 0.0));
    e->setY(j.value("y", 0.0));
    e->setRotation(j.value("rotation", 0.0));
    e->setScaleX(j.value("scaleX", 1.0));
    e->setScaleY(j.value("scaleY", 1.0));
    e->setAlpha(j.value("alpha", 1.0));
    e->setVisible(j.value("visible", true));
    // Absent or 0 becomes one pose. This has to precede the items, whose pose numbers are checked
    // against it: with 3 poses a sprite may name 0 to 3, and 4 is refused.
    e->setPoseCount(std::max(1, static_cast<int>(wholeNumberAt(j, "poses", 0, 0, kMaxPoses))));
    if (const auto text = j.find("text"); text != j.end() && !text->is_null()) {
      e->setTextStyle(textOf(*text));
      e->setText(text->value("value", ""));
    }
    // Walked in place: a copy of the list would copy every subtree below it.
    const auto items = j.find("items");
    if (items != j.end() && !items->is_array()) throw std::invalid_argument("'items' must be a list");
    static const json kNoItems = json::array();
    // A missing list means no parts, while a null one was refused above. Both arms of the choice
    // are const lvalues, so the loop gets a reference and copies nothing.
    for (const json& item : items != j.end() ? *items : kNoItems) {
      // An item holding both keys is taken as a sprite. One that is not an object finds neither
      // and reaches the throw.
      if (const auto sprite = item.find("sprite"); sprite != item.end()) {
        const json& s = *sprite;
        const long long pose = wholeNumberAt(s, "pose", 0, 0, kMaxPoses);
        if (pose > e->poseCount()) throw std::invalid_argument("a sprite names pose " + std::to_string(pose));
        e->sprites().push_back({static_cast<int>(pose), rectOf(s.at("rect")), rectOf(s.at("bounds")), rectOf(s.at("uv"))});
        // Items keep the description's order across both kinds by index, so the part itself is
        // pushed first: sprite, element, sprite gives {false, 0}, {true, 0}, {false, 1}.
        e->items().push_back({false, e->sprites().size() - 1});
      } else if (const auto child = item.find("element"); child != item.end()) {
        // Children of the root get an empty parent path, so a message names 'hud.bar' without the
        // root's own name.
        e->addChild(elementOf(*child, isRoot ? std::string() : here, false, depth + 1));
        e->items().push_back({true, e->children().size() - 1});
      } else {
        throw std::invalid_argument("an item is neither a sprite nor an element");
      }
    }
    setNaturalBoundsFromParts(*e);
    return e;
  } catch (const SceneError&) {
    // Already names the innermost element at fault, so outer levels add no paths of their own.
    throw;
  } catch (const std::exception& ex) {
    throw SceneError("element '" + here + "': " + ex.what());
  }
}

// Whether lists and objects nest deeper than `cap` anywhere in the text
// (brackets inside strings not counted). One pass over the bytes, before the
// parse: a parse watching its own depth costs a call per value, which made
// reading the scene in the web build markedly slower.
bool nestsDeeperThan(std::string_view text, std::size_t cap) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // The byte after a backslash is skipped, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > cap) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The test against 0 keeps stray closing brackets from wrapping the unsigned count;
      // unbalanced text is left for the parser to reject.
      --depth;
    }
  }
  return false;
}

}  // namespace

void sortAtlasClasses(std::vector<AtlasTextureClass>& classes) {
  // Checked before sorting, which needs numbers that order.
  for (const AtlasTextureClass& c : classes)
    if (!(std::isfinite(c.scale) && c.scale > 0))
      throw SceneError("the atlas texture '" + c.file + "' has a scale that is not a positive number");
  // Stable, so that the refusal below names the first two of a scale in file order.
  std::stable_sort(classes.begin(), classes.end(),
                   [](const AtlasTextureClass& a, const AtlasTextureClass& b) { return a.scale < b.scale; });
  // A loader picks a class by its scale alone, so two of one scale are refused.
  const auto sameScale = [](const AtlasTextureClass& a, const AtlasTextureClass& b) { return a.scale == b.scale; };
  const auto twin = std::adjacent_find(classes.begin(), classes.end(), sameScale);
  if (twin != classes.end())
    throw SceneError("the atlas textures '" + twin->file + "' and '" + std::next(twin)->file + "' have the same scale");
}

void setNaturalBoundsFromParts(Element& e) {
  // The art shown at the first pose, and the children where the design places them.
  Rect bounds;
  for (const Sprite& sp : e.sprites())
    if (sp.pose == 0 || sp.pose == 1) bounds = bounds.united(sp.bounds);
  // Uses each child's current transform and stored bounds, so children must be finished first;
  // elementOf ensures this by recursing before it calls here.
  for (const auto& c : e.children()) bounds = bounds.united(transformBounds(c->localTransform(), c->naturalBounds()));
  e.setNaturalBounds(bounds);
}

LoadedScene loadSceneText(std::string_view text, const std::string& nameForErrors) {
  try {
    // The depth is capped before parsing, so a hostile file is refused before
    // anything is built.
    if (nestsDeeperThan(text, kMaxJsonDepth + 1))
      throw SceneError("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    const json doc = json::parse(text);
    if (doc.value("format", "") != "qwel-scene/1")
      throw SceneError("not a scene description (format is not \"qwel-scene/1\")");
    LoadedScene scene;
    scene.pixelScale = doc.value("pixelScale", 1.0);
    if (doc.contains("atlas")) {
      scene.atlasImage = doc["atlas"].value("image", "");
      if (const auto size = doc["atlas"].find("size"); size != doc["atlas"].end()) {
        if (!size->is_array() || size->size() != 2) throw SceneError("the atlas 'size' must be [W, H]");
        scene.atlasWidth = static_cast<int>(wholeNumberIn((*size)[0], 0, kMaxAtlasSide, "size"));
        scene.atlasHeight = static_cast<int>(wholeNumberIn((*size)[1], 0, kMaxAtlasSide, "size"));
      }
      // value() returns the list by copy, and the loop keeps that temporary alive. An absent list
      // leaves no classes; an entry lacking its file or scale throws.
      for (const json& t : doc["atlas"].value("textures", json::array()))
        scene.atlasTextures.push_back({t.at("file").get<std::string>(), t.at("scale").get<double>()});
      sortAtlasClasses(scene.atlasTextures);
    }
    scene.root = elementOf(doc.at("root"), "", true, 0);
    return scene;
  } catch (const SceneError& e) {
    throw SceneError(nameForErrors + ": " + e.what());
  } catch (const std::exception& e) {
    throw SceneError(nameForErrors + ": " + e.what());
  }
}

LoadedScene loadSceneFile(const std::string& path) {
  const std::optional<std::string> text = readFileBytes(path);
  if (!text) throw SceneError(path + ": cannot open the scene description");
  return loadSceneText(*text, path);
}

void checkSceneContract(Element& root, const std::vector<RequiredElement>& required, const std::string& nameForErrors) {
  std::vector<std::string> missing;
  std::vector<std::string> wrongPoses;
  // Problems are gathered over the whole list before throwing, so one run reports them all.
  for (const RequiredElement& r : required) {
    Element* e = root.findPath(r.path);
    if (e == nullptr)
      missing.push_back(r.path);
    else if (r.poses > 0 && e->poseCount() != r.poses)
      wrongPoses.push_back(r.path + " (has " + std::to_string(e->poseCount()) + " poses, needs " +
                           std::to_string(r.poses) + ")");
  }
  if (missing.empty() && wrongPoses.empty()) return;
  std::string msg = nameForErrors + ": the scene does not hold what the game needs";
  auto list = [&msg](const char* what, const std::vector<std::string>& items) {
    if (items.empty()) return;
    msg += std::string("; ") + what + ": ";
    for (std::size_t i = 0; i < items.size(); ++i) msg += (i ? ", " : "") + items[i];
  };
  list("missing", missing);
  list("wrong pose count", wrongPoses);
  throw SceneError(msg);
}

}  // namespace qwel
