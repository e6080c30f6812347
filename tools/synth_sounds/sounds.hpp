// The game's sounds, each rendered from its own fixed seed. Levels are raw;
// main.cpp masters (loudness, peaks, fades) and encodes them.
#pragma once

#include "dsp.hpp"

namespace synth {

// Evil laughs 1..5: "mwa-ha-ha-haaa", a gravelly "heh-heh", a rising
// "muahahaha" cackle, a deep "ho-ho-ho" and "hm-hm-hm... HA-HA-HAAA".
Mono laugh(int which);

// Sighs 1..5: a plain exhale, an in-and-out sigh, a groaning "uhhh", a weary
// "hhh-mmm" and an in-breath followed by a long disappointed "ohhh".
Mono sigh(int which);

// Liquid poured into a glass: splashing stream, bubbles and glugs, with the
// glass's air column resonance rising as it fills.
Mono pour();

// The moustache's springy twitch.
Mono boing();

// A short bright chime for a completed potion (the feedback layer's, not one
// of the game's own sounds).
Mono hit();

// The background tune: one seamless period of the loop.
Stereo music();

}  // namespace synth
