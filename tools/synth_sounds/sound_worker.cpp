// qwel-sounds.wasm: the game's effects rendered in the page, run by the
// sound worker (web/qwel-sounds.js) off the page's thread. A bare module:
// no file system and no console, only these four ways in. The worker
// writes an effect's name into name(), calls render() and reads render()'s
// frames of 32-bit float samples at samples(), which stay there until the
// next render().
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "mastering.hpp"

namespace {
char requested[32];
std::vector<float> rendered;
}  // namespace

extern "C" {

__attribute__((export_name("name"))) char* name() { return requested; }

// The effect named in name(), mastered as the desktop's; its frame count, or
// 0 for a name that is no effect.
__attribute__((export_name("render"))) int render() {
  const std::string_view which(requested, strnlen(requested, sizeof requested));
  std::vector<synth::Mono> channels{synth::renderEffect(which)};
  rendered = {};
  if (channels.front().empty()) return 0;
  synth::masterSound(channels, false, synth::kCeilingDb);
  rendered.assign(channels.front().begin(), channels.front().end());
  return static_cast<int>(rendered.size());
}

__attribute__((export_name("rate"))) int rate() { return static_cast<int>(synth::kRate); }

__attribute__((export_name("samples"))) const float* samples() { return rendered.data(); }

}  // extern "C"
