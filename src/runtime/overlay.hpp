// Drawing of its own over the scene, by a layer that is not part of the
// scene tree (the feedback layer's effects). A renderer lays the scene out,
// then hands the overlay a canvas that appends to the same frame, so the
// overlay needs no renderer of its own and the frame no extra draw call.
#pragma once

#include <string_view>

#include "runtime/color.hpp"
#include "runtime/element.hpp"
#include "runtime/geometry.hpp"

namespace qwel {

// What an overlay may draw, each in screen pixels through the given transform.
class OverlayCanvas {
 public:
  virtual ~OverlayCanvas() = default;
  // A sprite of the atlas through localToScreen, at alpha, tinted.
  virtual void addSprite(const Sprite& s, const Affine& localToScreen, double alpha, Color tint = kWhite) = 0;
  // Only the part of it inside `part` (element-local units).
  virtual void addSpritePart(const Sprite& s, const Rect& part, const Affine& localToScreen, double alpha,
                             Color tint = kWhite) = 0;
  // An element and its children as the scene draws them, through
  // parentToScreen, its alpha times alpha and its tint times tint; drawn
  // even where its parent is hidden.
  virtual void addElement(const Element& e, const Affine& parentToScreen, double alpha, Color tint = kWhite) = 0;
  // A line of text set with the scene's font in the given style.
  virtual void addText(std::string_view text, const TextStyle& style, const Affine& localToScreen, double alpha) = 0;
};

class Overlay {
 public:
  virtual ~Overlay() = default;
  // Draws over the frame just laid out; stageToScreen maps stage units to pixels.
  virtual void drawOn(OverlayCanvas& canvas, const Affine& stageToScreen) const = 0;
};

}  // namespace qwel
