/*
 * Finishes rendered channels in place and maps effect names to their renderers. All channels of a
 * sound reach master in one call, as pointers into the caller's vector. Names live in both
 * kEffects and renderEffect, so a new effect needs an entry in each.
 */
#include "mastering.hpp"

#include <array>

#include "sounds.hpp"

namespace synth {

void masterSound(std::vector<Mono>& channels, bool loop, double ceilingDb) {
  if (!loop) {
    for (Mono& c : channels) fadeEdges(c, 0.008, 0.03);
  }
  std::vector<Mono*> edit;
  for (Mono& c : channels) edit.push_back(&c);
  master(edit, loop ? kMusicLufs : kEffectLufs, ceilingDb, loop);
}

namespace {
constexpr std::array<std::string_view, 13> kEffects{
    "riempimento", "_baffi",    "_risata1",  "_risata2",  "_risata3",  "_risata4", "_risata5",
    "_sospiro1",   "_sospiro2", "_sospiro3", "_sospiro4", "_sospiro5", "hit"};

// 1..5 for prefix followed by one such digit, else 0.
int numbered(std::string_view name, std::string_view prefix) {
  // The length test comes first and guarantees a last character to read. "_risata3" gives 3;
  // "_risata6" and "_risata12" give 0.
  if (name.size() != prefix.size() + 1 || !name.starts_with(prefix)) return 0;
  const char d = name.back();
  return d >= '1' && d <= '5' ? d - '0' : 0;
}
}  // namespace

std::span<const std::string_view> effectNames() { return kEffects; }

Mono renderEffect(std::string_view name) {
  if (name == "riempimento") return pour();
  if (name == "_baffi") return boing();
  if (name == "hit") return hit();
  if (const int i = numbered(name, "_risata")) return laugh(i);
  if (const int i = numbered(name, "_sospiro")) return sigh(i);
  return {};
}

}  // namespace synth
