/*
 * Works out what a scene element derives from its stored state: paths, lookups by name, sizes and
 * transforms. Height is not stored: setting one writes scaleY, and reading one multiplies the
 * natural height by that scale, so both properties drive one number. Code that reads the
 * tween-driven fields directly needs refresh to have run first, or it would see values from an
 * earlier step.
 */
#include "runtime/element.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace qwel {

const char* propName(Prop p) {
  switch (p) {
    case Prop::X: return "x";
    case Prop::Y: return "y";
    case Prop::Rotation: return "rotation";
    case Prop::RotationX: return "rotationX";
    case Prop::ScaleY: return "scaleY";
    case Prop::Alpha: return "alpha";
    case Prop::Height: return "height";
    case Prop::Tint: return "tint";
  }
  return "?";
}

Element::Element(std::string name) : name_(std::move(name)) {}

// The recursion ends at the element without a parent, whose own name is left out of the path.
std::string Element::path() const {
  if (parent_ == nullptr) return {};
  const std::string up = parent_->path();
  return up.empty() ? name_ : up + "." + name_;
}

Element& Element::addChild(std::unique_ptr<Element> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

Element* Element::find(std::string_view name) const {
  // The game looks children up by name many times a potion, among siblings
  // whose names often share their length and start ("livello1".."livello3"):
  // the last character tells most of them apart before a full compare.
  for (const auto& c : children_) {
    const std::string& n = c->name();
    // The sizes match by now, so n.empty() covers an empty name too, on which back() would be
    // undefined.
    if (n.size() == name.size() && (n.empty() || n.back() == name.back()) && n == name) return c.get();
  }
  return nullptr;
}

Element& Element::child(std::string_view name) const {
  if (Element* c = find(name)) return *c;
  const std::string here = path();
  throw std::out_of_range("scene element '" + (here.empty() ? std::string() : here + ".") + std::string(name) +
                          "' does not exist");
}

Element* Element::findPath(std::string_view dotted) {
  Element* e = this;
  while (e != nullptr && !dotted.empty()) {
    const auto dot = dotted.find('.');
    e = e->find(dotted.substr(0, dot));
    // For "a.b.c" the first round finds a and leaves "b.c"; a last name without a dot empties the
    // path and ends the loop.
    dotted = dot == std::string_view::npos ? std::string_view{} : dotted.substr(dot + 1);
  }
  return e;
}

double Element::width() const { return naturalBounds_.w * std::abs(scaleX()); }
double Element::height() const { return naturalBounds_.h * std::abs(scaleY()); }

double Element::scaleYForHeight(double h) const {
  if (naturalBounds_.h <= 0) return scaleY_;  // nothing drawn: there is nothing to scale
  // signbit also sees -0.0, so a mirrored element set to height 0 is still mirrored when it grows
  // again. With a natural height of 50 and scaleY -2, h = 25 gives -0.5.
  const double sign = std::signbit(scaleY_) ? -1.0 : 1.0;
  return sign * h / naturalBounds_.h;
}

void Element::setHeight(double h) {
  refresh();
  scaleY_ = scaleYForHeight(h);
}

// The inner max keeps the upper bound at 1 or more, as std::clamp is undefined when it lies below
// the lower one.
void Element::showPose(int pose) { pose_ = std::clamp(pose, 1, std::max(1, poseCount_)); }

double Element::get(Prop p) const {
  refresh();
  switch (p) {
    case Prop::X: return x_;
    case Prop::Y: return y_;
    case Prop::Rotation: return rotation_;
    case Prop::RotationX: return rotationX_;
    case Prop::ScaleY: return scaleY_;
    case Prop::Alpha: return alpha_;
    case Prop::Height: return height();
    case Prop::Tint: return static_cast<double>(tint_.value_or(kWhite));
  }
  return 0;
}

double Element::valueAfterSetting(Prop p, double v) const {
  refresh();
  switch (p) {
    // Takes the same route as set and then get: -20 on a natural height of 40 gives scaleY -0.5
    // and reads back as 20.
    case Prop::Height: return naturalBounds_.h * std::abs(scaleYForHeight(v));
    case Prop::Tint: return static_cast<double>(static_cast<Color>(v));
    default: return v;
  }
}

Affine Element::localTransform() const {
  // rotationX tilts the element about its horizontal axis: seen from the
  // front, that foreshortens its height by cos(rotationX).
  refresh();
  const double tilt = std::cos(rotationX_ * std::numbers::pi / 180.0);
  return Affine::compose(x_, y_, rotation_, scaleX_, scaleY_ * tilt);
}

Affine Element::worldTransform() const {
  Affine m = localTransform();
  // Stops short of the root, so the root's own transform is not applied to its descendants: its
  // coordinates are the stage's.
  for (const Element* e = parent_; e != nullptr && e->parent_ != nullptr; e = e->parent_) m = m.then(e->localTransform());
  return m;
}

}  // namespace qwel
