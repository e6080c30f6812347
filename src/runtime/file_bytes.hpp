// A whole file read into memory in one call: the game's descriptions are
// read at start-up, where a stream copied byte by byte through a string
// stream cost the web build a tenth of its start.
#pragma once

#include <optional>
#include <string>

namespace qwel {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> readFileBytes(const std::string& path);

}  // namespace qwel
