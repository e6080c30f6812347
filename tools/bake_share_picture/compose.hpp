// Composes the share picture's SVG from a composition template and the game's
// scene: the template places copies of scene elements and may change their
// poses, tints and transforms, so the picture is drawn with the game's own art.
//
// In the template, a placeholder is a <g> with data-from="ID": it receives a
// copy of the scene's element with that id (its own transform kept, composed
// inside the placeholder's). Its <set> children change the copy:
//
//   <set ref="bocca" pose="4"/>                 show pose 4 of element bocca
//   <set ref="liquido" tint="#5cff7a"/>         multiply the colour in, as the runtime's tint does
//   <set ref="effetto" transform="translate(0,410)"/>   replace the transform
//   <set ref="livello1" display="none"/>        hide it
//
// ref names an id inside the copy. The scene's <defs> are copied into the
// result so gradients, symbols and clip paths resolve.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qwel::share {

struct ComposeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Returns the composed SVG document. Throws ComposeError naming the id or
// attribute at fault (an unknown data-from or ref, a pose the element lacks,
// a malformed tint, unreadable XML).
std::string compose(std::string_view templateSvg, std::string_view sceneSvg);

// Renders an SVG document to a PNG of width x height pixels (the document's
// viewBox scaled to fit). Throws ComposeError when librsvg or cairo fails.
void renderPng(const std::string& svg, int width, int height, const std::string& pngPath);

}  // namespace qwel::share
