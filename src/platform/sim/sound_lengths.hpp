// Reads the length of every Ogg Vorbis sound in a folder, so that the sim's
// playings follow the real sounds' lengths.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace qwel::sim {

// Asset name (the file name without ".ogg") -> length in ms. Throws
// std::runtime_error naming the file when one cannot be decoded.
std::map<std::string, double, std::less<>> soundLengthsIn(const std::filesystem::path& folder);

}  // namespace qwel::sim
