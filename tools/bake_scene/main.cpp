// qwel-bake-scene INPUT.svg OUTDIR: bakes the scene drawing into
// OUTDIR/atlas.png and OUTDIR/scene.json (see FORMAT.md).
#include "bake.hpp"
#include "error.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: qwel-bake-scene INPUT.svg OUTDIR\n";
        return 2;
    }
    try {
        const auto result = qwel::bake::bakeFile(argv[1]);
        for (const auto& warning : result.warnings) std::cerr << "qwel-bake-scene: warning: " << warning << '\n';
        qwel::bake::writeBake(result, argv[2]);
    } catch (const std::exception& error) {
        std::cerr << "qwel-bake-scene: error: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
