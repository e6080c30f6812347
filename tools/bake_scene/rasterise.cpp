/*
 * Turns an art run into a cropped, straight-alpha pixel raster together with its position in
 * element units. The run is loaded several times: once to find its rough extent, once magnified
 * for exact bounds, then once per render attempt with a growing margin until the paint no longer
 * touches the edge. Renderer wraps the librsvg and cairo calls and turns their failures into
 * BakeError, while the free helpers find and cut out the painted pixels. Each load serialises the
 * same RunDocument with a new view box, so the passes must run one after another.
 */
#include "rasterise.hpp"

#include "error.hpp"

#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace qwel::bake {

namespace {

// Shared by the librsvg handle, the input stream and the base file, which are all GObjects and are
// released by dropping one reference.
struct GObjectDeleter {
    void operator()(void* object) const {
        if (object) g_object_unref(object);
    }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

using Handle = std::unique_ptr<RsvgHandle, GObjectDeleter>;

// Keeps references to the label and options it is given, so it must not outlive them. rasterise
// creates one per call on its own stack.
class Renderer {
public:
    Renderer(const std::string& label, const RasterOptions& options) : label_(label), options_(options) {}

    // The stream reads straight from svg's memory without copying it (no destroy callback is
    // passed). That is enough here because the synchronous load consumes the stream before
    // returning, so callers may pass a temporary string.
    Handle load(const std::string& svg) const {
        std::unique_ptr<GInputStream, GObjectDeleter> stream(
            g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr));
        std::unique_ptr<GFile, GObjectDeleter> base;
        if (!options_.baseFile.empty()) base.reset(g_file_new_for_path(options_.baseFile.c_str()));
        GError* error = nullptr;
        Handle handle(
            rsvg_handle_new_from_stream_sync(stream.get(), base.get(), RSVG_HANDLE_FLAGS_NONE, nullptr, &error));
        if (!handle) fail("librsvg cannot load the art", error);
        return handle;
    }

    // The ink and logical rects of the wrapper, in root user units of a
    // document whose viewBox matches its size.
    std::pair<Rect, Rect> measure(RsvgHandle* handle, double width, double height) const {
        const RsvgRectangle viewport{0, 0, width, height};
        RsvgRectangle ink{}, logical{};
        GError* error = nullptr;
        const std::string id = "#" + std::string(RunDocument::kWrapperId);
        if (!rsvg_handle_get_geometry_for_layer(handle, id.c_str(), &viewport, &ink, &logical, &error))
            fail("librsvg cannot measure the art", error);
        return {{ink.x, ink.y, ink.width, ink.height}, {logical.x, logical.y, logical.width, logical.height}};
    }

    // Cairo measures paths in 24.8 fixed point, so a rect 150.85 tall measures
    // 150.84765625. Measuring the art magnified and dividing back brings the
    // error under 1e-5; bounds are then rounded to 1e-4 units. Text is only
    // recentred: Pango fails on huge font sizes.
    Rect preciseBounds(RunDocument& run, const Rect& logical) const {
        // Recentring on whole units keeps the coordinates small, which leaves room for
        // magnification. The same cx and cy are added back after measuring.
        const double cx = std::round(logical.x + logical.w / 2), cy = std::round(logical.y + logical.h / 2);
        // The farthest any edge lies from the centre, and at least 1 so that tiny art still gives
        // a sensible limit.
        const double reach = std::max({std::abs(logical.x - cx), std::abs(logical.x + logical.w - cx),
                                       std::abs(logical.y - cy), std::abs(logical.y + logical.h - cy), 1.0});
        // Halving keeps the factor a power of two, so dividing by it afterwards adds no rounding
        // error. With a reach of 5000, 1024 would give 5120000, above the limit of 4194304, so 512
        // is used.
        double magnify = run.mayHoldText() ? 1 : 1024;
        while (magnify > 1 && reach * magnify > (1 << 22)) magnify /= 2;  // stay inside the fixed-point range
        std::ostringstream transform;
        transform.imbue(std::locale::classic());
        transform.precision(17);
        transform << "scale(" << magnify << ") translate(" << -cx << " " << -cy << ")";
        const Rect design{0, 0, options_.designWidth, options_.designHeight};
        auto handle = load(run.text(design, design.w, design.h, transform.str()));
        // Only the logical rect is taken, so strokes do not enter the bounds.
        const auto fine = measure(handle.get(), design.w, design.h).second;
        return rounded({fine.x / magnify + cx, fine.y / magnify + cy, fine.w / magnify, fine.h / magnify});
    }

    // Rounds the edges and derives the size from them, so the far edge stays on the grid too. For
    // x = 0.00004 and w = 1.00004 the edges become 0 and 1.0001, giving w = 1.0001, where rounding
    // w alone would give 1. The outer round removes noise from the subtraction.
    static Rect rounded(const Rect& r) {
        auto round = [](double v) { return std::round(v * 1e4) / 1e4; };
        const double left = round(r.x), top = round(r.y);
        return {left, top, round(round(r.x + r.w) - left), round(round(r.y + r.h) - top)};
    }

    // Paints area, in element units, onto width by height pixels and returns straight RGBA rows.
    // The aspect ratios of area and raster must agree, or SVG's default viewBox fitting would
    // centre the art instead of filling the raster; rasterise derives both from the same pixel
    // counts.
    std::vector<std::uint8_t> render(RunDocument& run, const Rect& area, int width, int height) const {
        auto handle = load(run.text(area, width, height));
        std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
        const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
        GError* error = nullptr;
        if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error))
            fail("librsvg cannot render the art", error);
        // Pending drawing must reach the surface's memory before its pixels are read directly.
        cairo_surface_flush(surface.get());

        // Cairo keeps premultiplied native-endian ARGB words; unpremultiply.
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        // Rows are stepped by cairo's stride in bytes, which may be larger than width * 4.
        const int stride = cairo_image_surface_get_stride(surface.get());
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = row[x];
                const std::uint32_t a = p >> 24;
                auto* out = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
                // Fully transparent pixels keep the zeros the vector was filled with, and skipping
                // them avoids dividing by zero below.
                if (a == 0) continue;
                // Adding a / 2 rounds to nearest: with a = 128 and c = 64 the result is (16320 +
                // 64) / 128 = 128. The min caps the result in case a colour exceeds its alpha.
                auto straight = [a](std::uint32_t c) { return static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a)); };
                out[0] = straight((p >> 16) & 0xff);
                out[1] = straight((p >> 8) & 0xff);
                out[2] = straight(p & 0xff);
                out[3] = static_cast<std::uint8_t>(a);
            }
        }
        return rgba;
    }

    // Takes ownership of error, which may be null. Its text is copied into the message before it
    // is freed, and the throw comes last.
    [[noreturn]] void fail(const std::string& what, GError* error) const {
        std::string message = label_ + ": " + what;
        if (error) {
            message += ": ";
            message += error->message;
            g_error_free(error);
        }
        throw BakeError(message);
    }

    // Called only when even the smallest margin does not fit, since wider margins fall back to the
    // previous raster.
    [[noreturn]] void tooLarge(int width, int height) const {
        throw BakeError(label_ + ": the art is " + std::to_string(width) + "x" + std::to_string(height) +
                        " pixels at scale " + std::to_string(options_.pixelScale) + ", more than the " +
                        std::to_string(options_.maxPixels) +
                        " an atlas allows; draw it smaller, or draw a small version in its own element and scale "
                        "that element up");
    }

private:
    const std::string& label_;
    const RasterOptions& options_;
};

std::uint8_t alphaAt(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
    return rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + 3];
}

// The painted pixels' bounding box: {x0, y0, x1, y1}, exclusive; empty when
// nothing is painted.
struct PixelBox {
    // x1 and y1 lie one past the last painted pixel, so x1 - x0 is the width. Testing x alone is
    // enough because paintedBox moves both axes together.
    int x0, y0, x1, y1;
    bool empty() const { return x1 <= x0; }
};

// Starts from an inside-out box that any painted pixel corrects. With no paint x1 stays 0 and x0
// stays width, which empty() recognises. Any nonzero alpha counts as paint.
PixelBox paintedBox(const std::vector<std::uint8_t>& rgba, int width, int height) {
    PixelBox box{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (alphaAt(rgba, width, x, y)) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

// Copies the box row by row into a tightly packed buffer. The box must be non-empty and lie within
// the raster, because nothing is checked here.
std::vector<std::uint8_t> crop(const std::vector<std::uint8_t>& rgba, int width, const PixelBox& box) {
    const auto w = static_cast<std::size_t>(box.x1 - box.x0);
    std::vector<std::uint8_t> out(w * static_cast<std::size_t>(box.y1 - box.y0) * 4);
    for (int y = box.y0; y < box.y1; ++y)
        std::copy_n(&rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(box.x0)) * 4],
                    w * 4, &out[static_cast<std::size_t>(y - box.y0) * w * 4]);
    return out;
}

// Rects that do not overlap give a negative width or height, which Rect::empty() reports as empty.
Rect intersect(const Rect& a, const Rect& b) {
    const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const double x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// The run is taken by non-const reference because every RunDocument::text call rewrites its root
// size and wrapper transform.
std::optional<Raster> rasterise(RunDocument& run, const std::string& label, const RasterOptions& options) {
    const Renderer renderer(label, options);
    const Rect design{0, 0, options.designWidth, options.designHeight};
    // With the viewBox equal to the viewport size, one user unit is one viewport unit, so both
    // rects come back in element-local units.
    const auto [ink, logical] = [&] {
        auto handle = renderer.load(run.text(design, design.w, design.h));
        return renderer.measure(handle.get(), design.w, design.h);
    }();
    if (ink.empty()) return std::nullopt;

    Raster raster;
    raster.bounds = renderer.preciseBounds(run, logical);

    // librsvg 2.54 stretches the ink rect of a stroked path with no width or
    // no height (a straight line) to take in that path's origin. Strokes
    // reach only so far past the geometry, so clip the ink rect to the
    // logical rect grown by a generous stroke allowance; the painted pixels
    // decide the final raster.
    const double allowance = std::max(16.0, std::max(logical.w, logical.h) / 4);
    Rect area = intersect(ink, {logical.x - allowance, logical.y - allowance, logical.w + 2 * allowance,
                                logical.h + 2 * allowance});
    // If clipping leaves nothing, the unclipped ink rect is used, so that the render below still
    // has an area.
    if (area.empty()) area = ink;

    // What filters spread (a blur, a shadow) lies outside the ink rect too:
    // when paint reaches the raster's edge, render again with a wider margin.
    const double scale = options.pixelScale;
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    double left = 0, top = 0;
    // Margins run 1, 4, 16, 64 and 256 pixels, so there are at most five renders.
    for (int margin = 1;; margin *= 4) {
        // Snapping outwards to whole pixels keeps the raster on the element's pixel grid. At scale
        // 2, an area from 10.3 to 15.3 spans pixels 20.6 to 30.6, so with margin 1 l is 19, the
        // right edge 32 and w 13.
        const double l = std::floor(area.x * scale) - margin, t = std::floor(area.y * scale) - margin;
        const double w = std::ceil((area.x + area.w) * scale) + margin - l;
        const double h = std::ceil((area.y + area.h) * scale) + margin - t;
        // Checked before rendering, so an oversized surface is never created.
        if (w > options.maxPixels || h > options.maxPixels) {
            if (margin == 1) renderer.tooLarge(static_cast<int>(w), static_cast<int>(h));
            raster.clipped = true;  // keep the previous, clipped raster
            break;
        }
        // The origin and size are stored only once the attempt is accepted, so after an oversized
        // attempt they still describe the pixels kept from the one before.
        left = l;
        top = t;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        pixels = renderer.render(run, {l / scale, t / scale, w / scale, h / scale}, width, height);
        const auto box = paintedBox(pixels, width, height);
        // Paint in an outermost row or column may continue beyond it. This is recomputed on each
        // attempt, so a wider margin that suffices clears the flag.
        raster.clipped = !box.empty() && (box.x0 == 0 || box.y0 == 0 || box.x1 == width || box.y1 == height);
        if (!raster.clipped || margin >= 256) break;
    }

    // Keep the painted pixels and a one-pixel transparent frame.
    auto box = paintedBox(pixels, width, height);
    if (box.empty()) return std::nullopt;
    // Clamping keeps the widened box inside the raster when paint touches its border.
    box = {std::max(0, box.x0 - 1), std::max(0, box.y0 - 1), std::min(width, box.x1 + 1), std::min(height, box.y1 + 1)};
    raster.width = box.x1 - box.x0;
    raster.height = box.y1 - box.y0;
    // Goes from raster pixels back to element units. With left = 19, box.x0 = 1 and scale 2, x is
    // 20 / 2 = 10.
    raster.rect = {(left + box.x0) / scale, (top + box.y0) / scale, raster.width / scale, raster.height / scale};
    raster.rgba = crop(pixels, width, box);
    return raster;
}

}  // namespace qwel::bake
