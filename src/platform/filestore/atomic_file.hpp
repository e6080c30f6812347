// Whole-file reads and atomic, durable writes, for the files the game keeps
// on a device (the record store, the local game-service book).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qwel {

// Writes text to a temporary file, syncs it, renames it over path and syncs
// the folder: a crash at any instant leaves the old file or the new one.
// Returns an error message, or nothing on success.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path, const std::string& text);

// Reads path and hands its text to parse, which throws to reject it. A file
// that cannot be opened or parsed is moved aside (never overwritten) and warn
// says where. Returns false when nothing usable was read (missing or set aside).
// When even the move fails, warn says so and *keepAway is set: the caller must
// not write over that file in this run.
bool readOrSetAside(const std::filesystem::path& path, const std::function<void(const std::string&)>& parse,
                    const std::function<void(const std::string&)>& warn, const char* whatItIs, bool* keepAway);

// Where an unreadable file is moved: "<file>.unreadable", then ".unreadable-2", ...
std::filesystem::path asideName(const std::filesystem::path& file);

}  // namespace qwel
