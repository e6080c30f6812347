// Random ids and tokens from the OS, and the token's hash: a token is kept
// only as its SHA-256 and compared in constant time.
#pragma once

#include <cstdint>
#include <string>

namespace qwel::board {

// n random bytes from the OS (getrandom), as 2n lower-case hex digits.
std::string randomHex(std::size_t bytes);
// A whole number from 1 to 4294967295, from the OS.
std::uint32_t randomSeed();
// SHA-256 of text, as 64 lower-case hex digits.
std::string sha256Hex(const std::string& text);
// Whether a equals b, in time that depends only on their lengths.
bool equalInConstantTime(const std::string& a, const std::string& b);
// Whether text is exactly n lower-case hex digits.
bool isHex(const std::string& text, std::size_t n);

}  // namespace qwel::board
