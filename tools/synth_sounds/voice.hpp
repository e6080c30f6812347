// Cascade formant voice: a Rosenberg glottal pulse (with jitter, shimmer and
// an optional period-doubling growl) plus aspiration noise, shaped by five
// formant resonators and a lip low-pass. Every control is a Curve over time,
// so laughs and sighs are written as scores of syllables.
#pragma once

#include "dsp.hpp"

namespace synth {

struct Formants {
  double freq[5];
  double bandwidth[5];
};

// Adult male vowel targets (Hz).
namespace vowel {
inline constexpr Formants kA{{730, 1090, 2440, 3400, 4300}, {90, 100, 130, 180, 250}};     // "ha"
inline constexpr Formants kE{{530, 1840, 2480, 3400, 4300}, {70, 100, 130, 180, 250}};     // "heh"
inline constexpr Formants kO{{540, 840, 2410, 3400, 4300}, {80, 90, 130, 180, 250}};       // "ho"
inline constexpr Formants kU{{320, 760, 2300, 3300, 4300}, {70, 90, 130, 180, 250}};       // "oo", "w"
inline constexpr Formants kUh{{560, 1200, 2400, 3400, 4300}, {90, 110, 140, 180, 250}};    // "uh"
inline constexpr Formants kM{{260, 1050, 2300, 3300, 4300}, {60, 300, 400, 500, 600}};     // lips shut
inline constexpr Formants kInhale{{450, 1700, 2650, 3600, 4500}, {200, 250, 300, 350, 400}};
}  // namespace vowel

struct VoiceScore {
  Curve f0{110.0};           // pitch, Hz
  Curve vibrato{0.0};        // relative pitch swing at 5.5 Hz
  Curve voice{0.0};          // voiced level
  Curve breath{0.0};         // aspiration noise level
  Curve tilt{0.0};           // 0 pressed and bright .. 1 soft and breathy source
  Curve roughness{0.0};      // 0 .. 1 weakening of every other period (growl)
  Curve lips{9000.0};        // cutoff of the lip / nose low-pass, Hz
  Curve formant[5];
  Curve bandwidth[5];

  VoiceScore();
  // Adds a formant target at time t (all five formants and bandwidths).
  void vowelAt(double t, const Formants& v);
};

struct VoiceOptions {
  double tractScale = 1.0;  // < 1 lengthens the vocal tract (a bigger man)
  double jitter = 0.012;    // relative pitch wander
  double shimmer = 0.06;    // relative period-to-period level wander
};

Mono renderVoice(const VoiceScore& score, double duration, Rng& rng, const VoiceOptions& options);

// One laugh or chuckle syllable: an "h" (or an "m" onset, or lips shut
// throughout) followed by a voiced vowel with a pitch arc.
struct Syllable {
  double onset = 0.0;        // s, start of the syllable
  double aspiration = 0.06;  // s, length of the "h" before the vowel
  double voiced = 0.12;      // s, length of the vowel
  double tail = 0.04;        // s, breath left after the vowel
  double f0Start = 120.0;
  double f0Peak = 130.0;
  double f0End = 110.0;
  double level = 1.0;
  double breathiness = 0.45; // strength of the "h"
  double nasalOnset = 0.0;   // s of "m" murmur before the vowel (replaces the "h")
  bool lipsShut = false;     // a closed-mouth "hm" chuckle
  double vibrato = 0.0;
  double roughness = 0.0;
  double tilt = 0.1;
  Formants vowel = vowel::kA;
};

void addSyllable(VoiceScore& score, const Syllable& s);

// End time of a syllable's vowel (its breath tail runs `tail` longer; the
// next syllable may start only after that).
inline double syllableEnd(const Syllable& s) {
  return s.onset + (s.nasalOnset > 0.0 ? s.nasalOnset + 0.04 : s.aspiration) + s.voiced;
}

// Earliest onset for a syllable that follows `s` after a pause of `gap`.
inline double after(const Syllable& s, double gap) { return syllableEnd(s) + s.tail + gap; }

}  // namespace synth
