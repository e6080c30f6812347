// qwel-bake-share-picture TEMPLATE.svg SCENE.svg OUT.png [SIZE]
// Bakes the share picture (512 x 512 unless SIZE is given) from a composition
// template that reuses the scene's art. See compose.hpp for the template.
#include "compose.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw qwel::share::ComposeError("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << "usage: qwel-bake-share-picture TEMPLATE.svg SCENE.svg OUT.png [SIZE]\n\n"
                     "Composes the share picture from TEMPLATE.svg and the art of SCENE.svg and\n"
                     "renders it as a SIZE x SIZE PNG (512) into OUT.png.\n"
                     "  --help  prints this help\n";
        return 0;
    }
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: qwel-bake-share-picture TEMPLATE.svg SCENE.svg OUT.png [SIZE]\n";
        return 2;
    }
    try {
        const int size = argc == 5 ? std::stoi(argv[4]) : 512;
        const std::string svg = qwel::share::compose(readFile(argv[1]), readFile(argv[2]));
        // Written beside the target and renamed, so a failure keeps the old picture.
        const std::string tmp = std::string(argv[3]) + ".tmp";
        qwel::share::renderPng(svg, size, size, tmp);
        std::filesystem::rename(tmp, argv[3]);
    } catch (const std::exception& e) {
        std::cerr << "qwel-bake-share-picture: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
