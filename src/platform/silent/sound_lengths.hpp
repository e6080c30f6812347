// The length of every sound, as the build measured them (sounds/lengths.json,
// written by qwel-sound-lengths), so that playings nobody hears follow the
// real sounds' lengths without opening a sound file.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace qwel {

// Asset name (the file name without ".ogg") -> length in ms, from
// folder/lengths.json. Throws std::runtime_error naming the file when it
// cannot be read or is malformed.
std::map<std::string, double, std::less<>> soundLengthsIn(const std::filesystem::path& folder);

}  // namespace qwel
