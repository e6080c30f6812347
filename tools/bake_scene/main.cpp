// qwel-bake-scene INPUT.svg OUTDIR [--font FONT.json]: bakes the scene drawing
// (and the text fields' font) into the atlas textures and OUTDIR/scene.json
// (see FORMAT.md).
#include "bake.hpp"
#include "error.hpp"

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {
constexpr const char* kUsage =
    "usage: qwel-bake-scene INPUT.svg OUTDIR [--font FONT.json]\n"
    "\n"
    "Bakes the scene drawing into OUTDIR: scene.json (the scene tree), the atlas\n"
    "textures of every size class (premultiplied, mipmapped, zstd-compressed) and\n"
    "atlas.png (the straight art at the largest scale, for checks).\n"
    "  --font FONT.json  the font qwel-bake-font wrote: its distance field joins\n"
    "                    the atlas and OUTDIR/font.json places its glyphs there\n"
    "  --help            prints this help\n";
}

// Exit status is 0 for a finished bake or --help, 1 when reading, baking or writing throws, and 2
// for a bad command line. Options and positional arguments may come in either order.
int main(int argc, char** argv) {
    std::vector<std::string> positional;
    std::optional<std::string> font;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        // The i + 1 test keeps argv[++i] inside the array. A trailing --font with no value
        // therefore falls through to the next branch and is reported as an unknown option.
        if (a == "--font" && i + 1 < argc) {
            font = argv[++i];
        } else if (a.starts_with("--")) {
            std::cerr << "qwel-bake-scene: unknown option '" << a << "'\n" << kUsage;
            return 2;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        // Declared outside the if because bakeFile receives a pointer into it, so it must live
        // until that call returns. Without --font the pointer is null.
        std::optional<qwel::bake::FontInput> fontInput;
        if (font) fontInput = qwel::bake::readFontInput(*font);
        const auto result = qwel::bake::bakeFile(positional[0], fontInput ? &*fontInput : nullptr);
        // Warnings are printed before writing starts, so they still appear if writeBake throws.
        // They do not change the exit status.
        for (const auto& warning : result.warnings) std::cerr << "qwel-bake-scene: warning: " << warning << '\n';
        qwel::bake::writeBake(result, positional[1]);
    } catch (const std::exception& error) {
        std::cerr << "qwel-bake-scene: error: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
