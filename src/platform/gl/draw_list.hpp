// The CPU half of the renderer: walks the scene tree and lays out every
// visible sprite and text glyph as a textured quad in screen pixels, back to
// front. It reads the tree and changes nothing; the GL half uploads the quads
// and draws them in one batch.
//
// What is drawn:
//   - an invisible element is skipped with its children;
//   - alpha multiplies down the tree (an element at alpha 0 draws nothing);
//   - tint multiplies down the tree and into the white-drawn art, so a white
//     raster tinted C shows exactly C; an untinted element changes nothing;
//   - pose-0 sprites always draw, pose-N sprites only while the element shows N;
//   - transforms are the world transforms of the runtime; the root's own
//     transform is not applied, as in hit testing;
//   - an element tilted about its horizontal axis (rotationX) is drawn in
//     perspective, with its children: as a surface that bulges towards the
//     viewer over its middle, turned about its registration point's
//     horizontal axis and seen from a little way off, so its far edge
//     narrows and the parts over its middle (a face's features) shift;
//   - text fields are set with the baked font, both stroke and fill;
//   - a part of the top bar (_top) lying wholly beside the design area is
//     not drawn: on a wide screen the buttons that play keeps off the design
//     area stay out of sight;
//   - the potion glass's inside, liquid and surface are cut to the inside of
//     the glass its pose shows (glass_clip.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gl/baked_font.hpp"
#include "platform/gl/glass_clip.hpp"
#include "runtime/element.hpp"
#include "runtime/geometry.hpp"
#include "runtime/overlay.hpp"

namespace qwel::gl {

// One corner of a quad. Colour is premultiplied (rgb already times a).
// mode 0 draws the atlas's art; mode 255 reads its alpha as the font's distance
// field, drawn where the distance exceeds edge, anti-aliased over +-smooth
// (both 0..1 as bytes).
struct Vertex {
  float x, y;  // screen pixels, y down
  float u, v;  // texture coordinates, 0..1
  std::uint8_t r, g, b, a;
  std::uint8_t mode, edge, smooth, unused;
};
static_assert(sizeof(Vertex) == 24);

// The atlas's extent in the units of the sprites' uv (and the font's glyph
// uv, which lie in the same atlas).
struct DrawSource {
  double atlasWidth = 1;
  double atlasHeight = 1;
  const BakedFont* font = nullptr;  // none: text fields are not drawn
};

class DrawList final : public OverlayCanvas {
 public:
  // Room for more quads than a frame of this scene has, effects included, so
  // that no frame grows it.
  static constexpr std::size_t kReservedQuads = 8192;
  DrawList() { vertices_.reserve(kReservedQuads * 4); }
  // Replaces the list with the scene as seen through stageToScreen. Keeps its
  // storage, so a steady scene costs no allocation per frame.
  void build(const Element& root, const Affine& stageToScreen, const DrawSource& source);
  const std::vector<Vertex>& vertices() const { return vertices_; }

  // An overlay's drawing over the scene, appended after it (runtime/overlay.hpp).
  void addSprite(const Sprite& s, const Affine& localToScreen, double alpha, Color tint = kWhite) override;
  void addSpritePart(const Sprite& s, const Rect& part, const Affine& localToScreen, double alpha,
                     Color tint = kWhite) override;
  void addElement(const Element& e, const Affine& parentToScreen, double alpha, Color tint = kWhite) override;
  void addText(std::string_view text, const TextStyle& style, const Affine& localToScreen, double alpha) override;
  std::size_t quads() const { return vertices_.size() / 4; }

 private:
  struct Paint {
    double alpha;
    double r, g, b;  // the tint down the tree, 0..1 per channel
  };
  // The tilted element being drawn in perspective: what turns its own
  // coordinates into the screen's.
  struct Tilt {
    Affine flatToScreen;  // its transform without the tilt, then its parent's
    double sin = 0, cos = 1;
    Point middle;          // of its natural bounds
    double radius = 1;     // of the bulge
    Point project(Point local) const;
  };
  // The glass that art is being cut to: its transforms and inside.
  struct Inside {
    Affine hostToScreen;
    Affine screenToHost;
    GlassProfile profile;
  };
  void visit(const Element& e, const Affine& parentToScreen, const Paint& paint, bool isRoot, const Inside* inside);
  void sprite(const Sprite& s, const Affine& m, const Paint& paint, const Inside* inside);
  void text(std::string_view text, const TextStyle& style, const Affine& m, const Paint& paint);
  static Paint paintOf(double alpha, Color tint);
  // An art quad with its own four corners (screen pixels) and texture points.
  void corners4(const std::array<Point, 4>& screen, const std::array<Point, 4>& uv, const Paint& paint);
  void quad(const Affine& m, const Rect& where, const Rect& uv, double texW, double texH, const Paint& paint,
            Color colour, std::uint8_t mode, double edge, double smooth);

  static constexpr double kDesignWidth = 640, kDesignHeight = 960;
  static constexpr std::string_view kTopBar = "_top";
  bool offTheBar(const Element& e, const Affine& m) const;

  std::vector<Vertex> vertices_;
  DrawSource source_;
  Rect designOnScreen_;
  const Tilt* tilt_ = nullptr;  // set while inside a tilted element
  Affine toTilted_;             // from the element being visited to the tilted one
};

}  // namespace qwel::gl
