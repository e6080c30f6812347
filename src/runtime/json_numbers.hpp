// Whole numbers read from the game's JSON files with their range checked, so
// that a value like 1e10 where an int belongs is a clear error naming the key
// and the value, never an undefined float-to-int conversion; and values shown
// in such messages.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace qwel {

// value as a whole number in [lo, hi]. Throws std::invalid_argument naming key
// and value when it is not a number, has a fraction or lies outside.
long long wholeNumberIn(const nlohmann::json& value, long long lo, long long hi, std::string_view key);

// The same for object[key], or fallback when the object has no such key.
long long wholeNumberAt(const nlohmann::json& object, std::string_view key, long long fallback, long long lo,
                        long long hi);

// A value as an error message shows it: a number, string or literal as
// written (cut at 40 characters), a list or an object by its kind, since
// printing one recurses as deep as a hostile file nests.
std::string jsonValueForMessage(const nlohmann::json& value);

}  // namespace qwel
