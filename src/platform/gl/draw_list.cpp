/*
 * Walks the scene tree, multiplying paint and chaining transforms on the way down, and appends
 * four vertices per quad in the order things are met, so later quads lie over earlier ones.
 * Entering a tilted element sets shared tilt state, which quad uses in place of the plain matrix
 * until visit puts the old state back. Art cut to the glass takes another path, through the
 * profile clipper to corners4. The add methods append to the same list using the atlas extent and
 * font that build stored, so build comes first.
 */
#include "platform/gl/draw_list.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qwel::gl {

namespace {
std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }
double channel(int c) { return c / 255.0; }
}  // namespace

void DrawList::build(const Element& root, const Affine& stageToScreen, const DrawSource& source) {
  vertices_.clear();
  source_ = source;
  // Kept for offTheBar, which compares against the design area's left and right edges on the
  // screen.
  designOnScreen_ = transformBounds(stageToScreen, Rect{0, 0, kDesignWidth, kDesignHeight});
  visit(root, stageToScreen, Paint{1, 1, 1, 1}, true, nullptr);
}

void DrawList::visit(const Element& e, const Affine& parentToScreen, const Paint& parent, bool isRoot,
                     const Inside* inside) {
  if (!e.visible()) return;
  // A copy, so an element's alpha and tint reach its own descendants but not its siblings.
  Paint paint = parent;
  paint.alpha *= std::clamp(e.alpha(), 0.0, 1.0);
  if (paint.alpha <= 0) return;
  if (const auto t = e.tint()) {
    paint.r *= channel(redOf(*t));
    paint.g *= channel(greenOf(*t));
    paint.b *= channel(blueOf(*t));
  }
  const Affine m = isRoot ? parentToScreen : e.localTransform().then(parentToScreen);
  // The early returns all stand before tilt_ and toTilted_ are changed. A return added further
  // down would have to restore them first, since tilt_ may point at the local tilt of this very
  // call.
  if (offTheBar(e, m)) return;
  // Inside a tilted element every corner goes through its perspective.
  const Tilt* outerTilt = tilt_;
  const Affine outerToTilted = toTilted_;
  Tilt tilt;
  // Within a tilt, toTilted_ grows by one local transform per level, so a corner can be brought
  // into the tilted element's coordinates and projected there. An inner element's own rotationX
  // starts no second tilt.
  if (tilt_ != nullptr) {
    toTilted_ = e.localTransform().then(outerToTilted);
  } else if (!isRoot && e.rotationX() != 0) {
    const double angle = e.rotationX() * std::numbers::pi / 180;
    const Rect b = e.naturalBounds();
    // Composed without rotationX, since project applies that angle itself.
    tilt.flatToScreen = Affine::compose(e.x(), e.y(), e.rotation(), e.scaleX(), e.scaleY()).then(parentToScreen);
    tilt.sin = std::sin(angle);
    tilt.cos = std::cos(angle);
    tilt.middle = b.centre();
    // At least 1, because project divides by it and natural bounds may be empty.
    tilt.radius = std::max(1.0, std::min(b.w, b.h) / 2);
    tilt_ = &tilt;
    toTilted_ = Affine{};
  }
  if (e.isTextField()) text(e.text(), *e.textStyle(), m, paint);
  // The glass: its art before its first child (the dark inside) and its
  // inside parts are cut to the inside of the glass it shows.
  Inside glass;
  const bool isGlass = !isRoot && e.name() == kGlassElement && !glassProfile(e.pose()).empty();
  if (isGlass) glass = Inside{m, m.inverse(), glassProfile(e.pose())};
  bool beforeFirstChild = true;
  for (const Element::Item& item : e.items()) {
    if (item.isChild) {
      beforeFirstChild = false;
      const Element& child = *e.children()[item.index];
      const Inside* cut = inside;
      // Directly below the glass, the listed inside parts are cut to it and other children are
      // drawn uncut. Below those, the choice made here is passed down unchanged.
      if (isGlass)
        cut = std::find(kInsideParts.begin(), kInsideParts.end(), child.name()) != kInsideParts.end() ? &glass : nullptr;
      visit(child, m, paint, false, cut);
    } else {
      const Sprite& s = e.sprites()[item.index];
      if (s.pose == 0 || s.pose == e.pose()) sprite(s, m, paint, isGlass && beforeFirstChild ? &glass : inside);
    }
  }
  tilt_ = outerTilt;
  toTilted_ = outerToTilted;
}

// The top bar's buttons leave play by sliding sideways off the design area.
// A screen wider than the design area would still show them there, so a
// part of the top bar that lies wholly beside the design area is not drawn.
bool DrawList::offTheBar(const Element& e, const Affine& m) const {
  const Element* bar = e.parent();
  if (bar == nullptr || bar->name() != kTopBar || bar->parent() == nullptr || bar->parent()->parent() != nullptr)
    return false;
  const Rect r = transformBounds(m, e.naturalBounds());
  return r.x + r.w <= designOnScreen_.x || r.x >= designOnScreen_.x + designOnScreen_.w;
}

Point DrawList::Tilt::project(Point local) const {
  // The surface bulges towards the viewer over the middle, a third of its
  // radius at most; the viewer stands six radii away.
  const double dx = (local.x - middle.x) / radius, dy = (local.y - middle.y) / radius;
  const double depth = radius / 3 * std::max(0.0, 1 - dx * dx - dy * dy);
  const double distance = 6 * radius;
  // Turned about the horizontal axis through the registration point (a
  // negative tilt takes the top away), then seen in perspective; divided by
  // the untilted view so that a tilt of 0 draws the art as it is.
  const double y = local.y * cos + depth * sin;
  const double z = -local.y * sin + depth * cos;
  // With no tilt z equals depth and the factor is 1. For a radius of 60 about (0, 0) and a tilt of
  // -30 degrees, the top point (0, -60) has depth 0 and z = -30, so the factor is 360 / 390, about
  // 0.92, and the top edge narrows.
  const double f = (distance - depth) / (distance - z);
  return flatToScreen.apply({local.x * f, y * f});
}

void DrawList::sprite(const Sprite& s, const Affine& m, const Paint& paint, const Inside* inside) {
  if (inside == nullptr) {
    quad(m, s.rect, s.uv, source_.atlasWidth, source_.atlasHeight, paint, kWhite, 0, 0, 0);
    return;
  }
  // Cutting happens in the glass's own coordinates, where the profile is given, so the sprite goes
  // by way of the screen into them.
  const Affine toHost = m.then(inside->screenToHost);
  // Rotation or skew would leave the sprite's rectangle no longer upright there, and two opposite
  // corners could not describe it. The tolerance absorbs rounding from multiplying by an inverse.
  if (std::abs(toHost.b) > 1e-9 || std::abs(toHost.c) > 1e-9) {
    // Turned inside the glass: no such art; drawn uncut rather than wrong.
    quad(m, s.rect, s.uv, source_.atlasWidth, source_.atlasHeight, paint, kWhite, 0, 0, 0);
    return;
  }
  const Point a = toHost.apply({s.rect.x, s.rect.y});
  const Point b = toHost.apply({s.rect.x + s.rect.w, s.rect.y + s.rect.h});
  const Affine fromHost = toHost.inverse();
  const double texW = source_.atlasWidth, texH = source_.atlasHeight;
  // A mirrored sprite swaps its corners, hence the min and max. The uv below is worked out from
  // the unswapped transform, so the picture stays mirrored.
  cutToProfile(inside->profile, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y),
               [&](const std::array<Point, 4>& corners) {
                 std::array<Point, 4> screen, uv;
                 for (std::size_t k = 0; k < 4; ++k) {
                   screen[k] = inside->hostToScreen.apply(corners[k]);
                   const Point local = fromHost.apply(corners[k]);
                   // The texture point follows the corner's share of the rectangle: with rect x 10
                   // and w 40, uv x 200 and w 80, a local x of 20 gives 200 + 10 / 40 * 80 = 220,
                   // then divided by the atlas width.
                   uv[k] = {(s.uv.x + (local.x - s.rect.x) / s.rect.w * s.uv.w) / texW,
                            (s.uv.y + (local.y - s.rect.y) / s.rect.h * s.uv.h) / texH};
                 }
                 corners4(screen, uv, paint);
               });
}

void DrawList::corners4(const std::array<Point, 4>& screen, const std::array<Point, 4>& uv, const Paint& paint) {
  const double a = paint.alpha;
  const std::uint8_t r = toByte(paint.r * a), g = toByte(paint.g * a), b = toByte(paint.b * a), al = toByte(a);
  for (std::size_t k = 0; k < 4; ++k)
    vertices_.push_back(Vertex{static_cast<float>(screen[k].x), static_cast<float>(screen[k].y),
                               static_cast<float>(uv[k].x), static_cast<float>(uv[k].y), r, g, b, al, 0, 0, 0, 0});
}

DrawList::Paint DrawList::paintOf(double alpha, Color tint) {
  return Paint{std::clamp(alpha, 0.0, 1.0), channel(redOf(tint)), channel(greenOf(tint)), channel(blueOf(tint))};
}

void DrawList::addSprite(const Sprite& s, const Affine& localToScreen, double alpha, Color tint) {
  if (alpha <= 0) return;
  quad(localToScreen, s.rect, s.uv, source_.atlasWidth, source_.atlasHeight, paintOf(alpha, tint), kWhite, 0, 0, 0);
}

void DrawList::addSpritePart(const Sprite& s, const Rect& part, const Affine& localToScreen, double alpha,
                             Color tint) {
  // The part is first limited to the sprite, and the uv shrinks in proportion. A sprite spanning 0
  // to 100 with uv x 300 and w 50, asked for 50 to 200, draws 50 to 100 with uv x 325 and w 25. No
  // overlap draws nothing.
  const double x0 = std::max(part.x, s.rect.x), x1 = std::min(part.x + part.w, s.rect.x + s.rect.w);
  const double y0 = std::max(part.y, s.rect.y), y1 = std::min(part.y + part.h, s.rect.y + s.rect.h);
  if (alpha <= 0 || x1 <= x0 || y1 <= y0) return;
  const Rect uv{s.uv.x + (x0 - s.rect.x) / s.rect.w * s.uv.w, s.uv.y + (y0 - s.rect.y) / s.rect.h * s.uv.h,
                (x1 - x0) / s.rect.w * s.uv.w, (y1 - y0) / s.rect.h * s.uv.h};
  quad(localToScreen, Rect{x0, y0, x1 - x0, y1 - y0}, uv, source_.atlasWidth, source_.atlasHeight,
       paintOf(alpha, tint), kWhite, 0, 0, 0);
}

void DrawList::addElement(const Element& e, const Affine& parentToScreen, double alpha, Color tint) {
  if (alpha <= 0) return;
  // Passing false for isRoot makes the element's own transform count. Its own visibility and alpha
  // still apply, while its parent's are not looked at.
  visit(e, parentToScreen, paintOf(alpha, tint), false, nullptr);
}

void DrawList::addText(std::string_view line, const TextStyle& style, const Affine& localToScreen, double alpha) {
  if (alpha <= 0) return;
  text(line, style, localToScreen, paintOf(alpha, kWhite));
}

void DrawList::text(std::string_view text, const TextStyle& style, const Affine& m, const Paint& paint) {
  const BakedFont* font = source_.font;
  if (font == nullptr || text.empty() || style.fontSize <= 0) return;
  const FontFace& face = font->faceFor(style.weight);
  if (face.emPx <= 0) return;
  const double unitsPerPx = style.fontSize / face.emPx;  // element units per baked pixel
  const double width = face.lineWidth(text, style.fontSize);
  double startX = style.origin.x;
  if (style.anchor == TextStyle::Anchor::Middle) startX -= width / 2;
  if (style.anchor == TextStyle::Anchor::End) startX -= width;

  // Half a screen pixel, in distance-field units, anti-aliases the outline.
  const double screenPxPerBakedPx = unitsPerPx * std::sqrt(std::abs(m.a * m.d - m.b * m.c));
  // The square root of the determinant is the mean scale of m. At one screen pixel per baked pixel
  // and 0.05 per pixel this is 0.03. The lower bound of 1/255 keeps it from rounding to 0 as a
  // byte, and 1e-6 guards the division when the text is scaled to nothing.
  const double smooth = std::max(1.0 / 255.0, 0.6 / std::max(screenPxPerBakedPx, 1e-6) * font->distancePerPixel);

  // Lays out the whole line from startX again for each colour, with the same kerning and advances,
  // so stroke and fill fall on the same places.
  auto layer = [&](Color colour, double edge) {
    double penX = startX;
    char32_t previous = 0;
    for (std::size_t i = 0; i < text.size();) {
      const char32_t cp = nextCodePoint(text, i);
      if (previous != 0) penX += face.kern(previous, cp) * unitsPerPx;
      previous = cp;
      const Glyph* g = face.glyph(cp);
      if (g == nullptr) continue;
      // A glyph with an empty box makes no quad but still moves the pen.
      if (!g->box.empty()) {
        const Rect where{penX + g->box.x * unitsPerPx, style.origin.y + g->box.y * unitsPerPx, g->box.w * unitsPerPx,
                         g->box.h * unitsPerPx};
        quad(m, where, g->uv, source_.atlasWidth, source_.atlasHeight, paint, colour, 1, edge, smooth);
      }
      penX += g->advance * unitsPerPx;
    }
  };
  // As SVG paints them: the stroke over the fill, centred on the outline. The
  // fill shows inside the stroke's inner half; the stroke spans both halves.
  double halfStroke = 0;
  if (style.stroke && style.strokeWidth > 0)
    halfStroke = style.strokeWidth / 2 / unitsPerPx * font->distancePerPixel;
  // The stroke goes first with a lower threshold, which reaches outside the outline, and the fill
  // then covers its middle with a higher one. A stroke of 4 units at 0.5 units per baked pixel and
  // 0.05 per pixel gives 4 / 2 / 0.5 * 0.05 = 0.2, so with onEdge 0.5 the thresholds are 0.3 and
  // 0.7.
  if (halfStroke > 0) layer(*style.stroke, font->onEdge - halfStroke);
  layer(style.fill, font->onEdge + halfStroke);
}

void DrawList::quad(const Affine& m, const Rect& where, const Rect& uv, double texW, double texH, const Paint& paint,
                    Color colour, std::uint8_t mode, double edge, double smooth) {
  const double a = paint.alpha;
  const std::uint8_t r = toByte(paint.r * channel(redOf(colour)) * a);
  const std::uint8_t g = toByte(paint.g * channel(greenOf(colour)) * a);
  const std::uint8_t b = toByte(paint.b * channel(blueOf(colour)) * a);
  const std::uint8_t al = toByte(a);
  const std::uint8_t e = toByte(edge), s = toByte(smooth), which = mode == 0 ? 0 : 255;
  const double u0 = uv.x / texW, v0 = uv.y / texH, u1 = (uv.x + uv.w) / texW, v1 = (uv.y + uv.h) / texH;
  auto corner = [&](double x, double y, double u, double v) {
    // While a tilt is set m is not used: toTilted_ and the projection together take the corner to
    // the screen.
    const Point p = tilt_ != nullptr ? tilt_->project(toTilted_.apply({x, y})) : m.apply({x, y});
    vertices_.push_back(Vertex{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(u),
                               static_cast<float>(v), r, g, b, al, which, e, s, 0});
  };
  // Corners go round from the top left, as quads() and users of the list count on four consecutive
  // vertices per quad.
  corner(where.x, where.y, u0, v0);
  corner(where.x + where.w, where.y, u1, v0);
  corner(where.x + where.w, where.y + where.h, u1, v1);
  corner(where.x, where.y + where.h, u0, v1);
}

}  // namespace qwel::gl
