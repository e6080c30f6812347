/*
 * Draws an SVG string into an in-memory cairo image with librsvg and saves the pixels as a PNG.
 * The library objects are held by smart pointers with their own release functions, so a throw
 * halfway frees them.
 */
#include "compose.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>

namespace qwel::share {

void renderPng(const std::string& svg, int width, int height, const std::string& pngPath) {
    GError* error = nullptr;
    RsvgHandle* raw = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (!raw) {
        // Copies the text, because g_error_free releases it.
        const std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw ComposeError("librsvg cannot load the composed picture: " + message);
    }
    std::unique_ptr<RsvgHandle, void (*)(gpointer)> handle(raw, g_object_unref);
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(cairo_create(surface.get()), cairo_destroy);
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    // error is still null here, as GLib requires, since a failed load has already thrown.
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
        const std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw ComposeError("librsvg cannot render the composed picture: " + message);
    }
    // Finishes pending drawing before the pixels are read.
    cairo_surface_flush(surface.get());
    if (cairo_surface_write_to_png(surface.get(), pngPath.c_str()) != CAIRO_STATUS_SUCCESS)
        throw ComposeError("cannot write " + pngPath);
}

}  // namespace qwel::share
