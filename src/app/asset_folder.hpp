// Where a binary finds the baked assets at run time, so that a build, an
// installed or a packaged game each finds its own: the folder "assets" next
// to the binary, then the build folder's (one up from bin/), then an
// installed share/qwel/assets. --assets, when given, wins over all of them.
#pragma once

#include <filesystem>
#include <string>

namespace qwel {

// The running binary's own path (argv0 where the system cannot tell).
std::filesystem::path executablePath(const char* argv0);

// The first of the places above that holds a scene.json; when none does, the
// first place, so that the error names where the assets were looked for.
std::filesystem::path findAssetFolder(const std::filesystem::path& executable);

}  // namespace qwel
