// A node of the scene tree: a designed element with a transform, alpha, poses,
// an optional colour overlay (tint) and, for text fields, a text. Children are
// reached by name. Geometry comes from the baked art: an element's natural
// bounds (in its own coordinates) make its width and height, so setting the
// height scales the element, as designed-art runtimes do.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/color.hpp"
#include "runtime/geometry.hpp"

namespace qwel {

class Tweens;

// The properties a tween can drive. Typed handles, never looked up by string.
enum class Prop : std::uint8_t { X, Y, Rotation, RotationX, ScaleY, Alpha, Height, Tint };
constexpr std::size_t kPropCount = 8;
const char* propName(Prop p);

// A piece of baked art drawn as part of an element, in the element's own
// coordinates. pose 0 is always drawn; pose N only while the element shows N.
struct Sprite {
  int pose = 0;
  Rect rect;    // where the raster is drawn
  Rect bounds;  // exact geometric extent (no anti-aliasing padding)
  Rect uv;      // the raster in the atlas, in atlas pixels
};

struct TextStyle {
  double fontSize = 32;
  Color fill = kWhite;
  std::optional<Color> stroke;
  double strokeWidth = 0;
  enum class Anchor { Start, Middle, End } anchor = Anchor::Start;
  Point origin;  // baseline origin, element-local
  int weight = 400;
};

class Element {
 public:
  explicit Element(std::string name);
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  const std::string& name() const { return name_; }
  Element* parent() const { return parent_; }
  // The dotted path below the root ("pozione.effetto._mask").
  std::string path() const;

  // Children, in draw order (back to front).
  Element& addChild(std::unique_ptr<Element> child);
  const std::vector<std::unique_ptr<Element>>& children() const { return children_; }
  Element* find(std::string_view name) const;  // direct child, or nullptr
  Element& child(std::string_view name) const;  // direct child; throws naming the path when missing
  Element* findPath(std::string_view dottedPath);  // "a.b.c" below this element
  const Element* findPath(std::string_view dottedPath) const { return const_cast<Element*>(this)->findPath(dottedPath); }

  // Transform and appearance.
  // The values a running tween drives are brought up to date when they are
  // read or set (refresh), not at every step of the clock.
  double x() const { return refresh(), x_; }
  double y() const { return refresh(), y_; }
  double rotation() const { return refresh(), rotation_; }
  double rotationX() const { return refresh(), rotationX_; }
  double scaleX() const { return refresh(), scaleX_; }
  double scaleY() const { return refresh(), scaleY_; }
  double alpha() const { return refresh(), alpha_; }
  bool visible() const { return visible_; }
  void setX(double v) { refresh(), x_ = v; }
  void setY(double v) { refresh(), y_ = v; }
  void setRotation(double v) { refresh(), rotation_ = v; }
  void setRotationX(double v) { refresh(), rotationX_ = v; }
  void setScaleX(double v) { refresh(), scaleX_ = v; }
  void setScaleY(double v) { refresh(), scaleY_ = v; }
  void setAlpha(double v) { refresh(), alpha_ = v; }
  void setVisible(bool v) { visible_ = v; }

  // Size in the parent's units: natural size times the scale's magnitude.
  double width() const;
  double height() const;
  // Scales the element so that it has this height; a mirrored element stays mirrored.
  void setHeight(double h);
  const Rect& naturalBounds() const { return naturalBounds_; }

  // Poses are 1-based. An element drawn without pose groups has one pose, its
  // only picture. Showing a pose outside 1..poseCount is clamped into range.
  int pose() const { return pose_; }
  int poseCount() const { return poseCount_; }
  void showPose(int pose);

  std::optional<Color> tint() const { return refresh(), tint_; }
  void setTint(std::optional<Color> c) { refresh(), tint_ = c; }

  // Text fields.
  bool isTextField() const { return textStyle_.has_value(); }
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const std::optional<TextStyle>& textStyle() const { return textStyle_; }

  // Generic property access for the tween facility. Tint reads as white when
  // the element is untinted.
  double get(Prop p) const;
  void set(Prop p, double v) {
    refresh();
    setDriven(p, v);
  }
  // What get(p) would read after set(p, v), without setting it.
  double valueAfterSetting(Prop p, double v) const;

  // Baked art and design-time set-up (used by the scene loader).
  std::vector<Sprite>& sprites() { return sprites_; }
  const std::vector<Sprite>& sprites() const { return sprites_; }
  // Draw order of sprites and children: each entry is a sprite index or a child index.
  struct Item {
    bool isChild;
    std::size_t index;
  };
  std::vector<Item>& items() { return items_; }
  const std::vector<Item>& items() const { return items_; }
  void setPoseCount(int n) { poseCount_ = n; }
  void setTextStyle(TextStyle style) { textStyle_ = std::move(style); }
  void setNaturalBounds(Rect r) { naturalBounds_ = r; }

  // Local transform: maps this element's coordinates to its parent's.
  Affine localTransform() const;
  // Maps this element's coordinates to the root's (stage) coordinates.
  Affine worldTransform() const;

  // Bookkeeping of the tween facility: which tween drives each property (0: none).
  std::array<std::uint64_t, kPropCount>& propertyOwners() { return owners_; }
  const std::array<std::uint64_t, kPropCount>& propertyOwners() const { return owners_; }

 private:
  friend class Tweens;
  // A running tween's write, from the tween facility itself.
  void setDriven(Prop p, double v) {
    switch (p) {
      case Prop::X: x_ = v; break;
      case Prop::Y: y_ = v; break;
      case Prop::Rotation: rotation_ = v; break;
      case Prop::RotationX: rotationX_ = v; break;
      case Prop::ScaleY: scaleY_ = v; break;
      case Prop::Alpha: alpha_ = v; break;
      case Prop::Height: scaleY_ = scaleYForHeight(v); break;
      case Prop::Tint: tint_ = static_cast<Color>(v); break;
    }
  }
  // Brings the values up to date with the tweens that drive them.
  void refresh() const {
    if (stale_ != nullptr && freshAt_ != *staleStep_) refreshFromTweens();
  }
  void refreshFromTweens() const;

  // The scaleY that gives height h (the present one when nothing is drawn).
  double scaleYForHeight(double h) const;

  std::string name_;
  Element* parent_ = nullptr;
  std::vector<std::unique_ptr<Element>> children_;
  std::vector<Sprite> sprites_;
  std::vector<Item> items_;

  double x_ = 0, y_ = 0, rotation_ = 0, rotationX_ = 0, scaleX_ = 1, scaleY_ = 1, alpha_ = 1;
  bool visible_ = true;
  int pose_ = 1;
  int poseCount_ = 1;
  std::optional<Color> tint_;
  std::string text_;
  std::optional<TextStyle> textStyle_;
  Rect naturalBounds_;

  std::array<std::uint64_t, kPropCount> owners_{};
  // The tween facility that may drive this element: set when one of its
  // tweens starts running here, cleared once none does. Its running tweens
  // write this element's values when they are read or set, at most once a
  // step (freshAt_: the step at which they last did).
  mutable Tweens* stale_ = nullptr;
  mutable const std::uint64_t* staleStep_ = nullptr;  // that facility's step count
  mutable std::uint64_t freshAt_ = 0;
};

}  // namespace qwel
