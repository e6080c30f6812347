// A dotted path from the scene's root to one of its elements
// ("pozione.liquido"), as the game's code names it. A path can be made only
// at compile time, from a literal, and carries the hash of its text: the
// game's element cache is keyed by what a path says, so two literals of one
// text find one entry, and no text built at run time (whose storage could go)
// can become a key.
#pragma once

#include <cstdint>
#include <string_view>

namespace qwel {

class ElementPath {
 public:
  // Implicit, so that element("doc.testa.bocca") reads as it is written.
  consteval ElementPath(const char* dotted) : text_(dotted), hash_(hashOf(dotted)) {}

  std::string_view text() const { return text_; }
  std::uint32_t hash() const { return hash_; }

 private:
  // FNV-1a over the text's bytes.
  static consteval std::uint32_t hashOf(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (const char c : s) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return h;
  }

  std::string_view text_;
  std::uint32_t hash_;
};

}  // namespace qwel
