// What every sound goes through after it is rendered, and the effects by
// name: shared by qwel-synth-sounds (which encodes them) and the page's
// sound worker (which hands the samples to the game as they are).
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "dsp.hpp"

namespace synth {

// Effects sit 4.5 LU above the music so laughs and sighs read over the tune,
// also through a phone's speaker.
inline constexpr double kEffectLufs = -16.0;
inline constexpr double kMusicLufs = -20.5;
// Peak ceiling for the finished samples; leaves room for a codec's small
// overshoots.
inline constexpr double kCeilingDb = -1.5;

// Brings one sound's channels to their loudness and under ceilingDb. An
// effect (not a loop) first gets short raised-cosine fades (8 ms in, 30 ms
// out) so that it neither clicks in nor out; gain and limiting afterwards
// keep the fades' shape. A loop has no edges: its limiter wraps at the seam.
void masterSound(std::vector<Mono>& channels, bool loop, double ceilingDb);

// The effects (every sound but the music), in a fixed order.
std::span<const std::string_view> effectNames();

// The raw render of the effect called name (one of effectNames()); empty
// for any other name.
Mono renderEffect(std::string_view name);

}  // namespace synth
