/*
 * Renders five sighs. Each one fills a VoiceScore with timed points for mouth shape, breath and,
 * where there is a tone, voice and pitch, then passes it through renderVoice and a shared room.
 * Every sigh starts its own Rng from a fixed seed, so editing one leaves the noise of the others
 * unchanged. Renders run 0.05 to 0.15 s past the last point, when breath and voice are already at
 * 0.
 */
#include <stdexcept>

#include "sounds.hpp"
#include "voice.hpp"

namespace synth {

namespace {

// The mouth relaxes during a sigh: formants slide from an open "hah" down to
// a slack "huh".
constexpr Formants kSighOpen{{780, 1250, 2500, 3500, 4400}, {160, 180, 220, 280, 350}};
constexpr Formants kSighSlack{{470, 1000, 2300, 3300, 4300}, {140, 170, 220, 280, 350}};

Mono finish(const Mono& dry) { return addRoom(dry, 0.35, 0.5, 0.12); }

// Swells slowly and stops fast: with length 0.45 and level 0.65, breath reaches 0.585 at about
// 0.34 s, peaks at 0.65 at 0.41 s and is 0 at 0.45 s. The vowel is set again at the end to hold
// the mouth shape until the exhale's points take over.
void inhale(VoiceScore& s, double start, double length, double level) {
  s.vowelAt(start, vowel::kInhale);
  s.lips.add(start, 9000.0);
  s.breath.add(start, 0.0)
      .add(start + 0.75 * length, 0.9 * level)
      .add(start + 0.92 * length, level)
      .add(start + length, 0.0);
  s.vowelAt(start + length, vowel::kInhale);
}

// "Haaah": a plain, long exhale.
Mono sighExhale() {
  Rng rng(0x5160'0001);
  VoiceScore s;
  s.vowelAt(0.0, kSighOpen);
  s.vowelAt(1.2, kSighSlack);
  s.lips.add(0.0, 7000.0).add(1.2, 2500.0);
  s.breath.add(0.0, 0.0).add(0.12, 0.9).add(0.45, 0.75).add(0.9, 0.3).add(1.2, 0.0);
  return finish(renderVoice(s, 1.35, rng, VoiceOptions{}));
}

// A breath in, then out.
Mono sighInOut() {
  Rng rng(0x5160'0002);
  VoiceScore s;
  // Ends at 0.45 s and the exhale starts from 0 at 0.55 s, leaving a tenth of a second of held
  // breath.
  inhale(s, 0.0, 0.45, 0.65);
  s.vowelAt(0.55, kSighOpen);
  s.vowelAt(1.7, kSighSlack);
  s.lips.add(0.55, 7000.0).add(1.7, 2600.0);
  s.breath.add(0.55, 0.0).add(0.66, 0.95).add(1.1, 0.6).add(1.75, 0.0);
  return finish(renderVoice(s, 1.85, rng, VoiceOptions{}));
}

// "Uhhhh": breath with a groan sinking in pitch.
Mono sighGroan() {
  Rng rng(0x5160'0003);
  VoiceScore s;
  s.vowelAt(0.0, vowel::kUh);
  s.vowelAt(1.2, kSighSlack);
  s.lips.add(0.0, 6000.0).add(1.2, 3000.0);
  s.breath.add(0.0, 0.0).add(0.08, 0.7).add(0.6, 0.5).add(1.3, 0.0);
  // The voice starts after the breath and stops at 1.15 s, before the breath does at 1.3 s, so the
  // groan trails off into air.
  s.voice.add(0.05, 0.0).add(0.2, 0.7).add(0.8, 0.5).add(1.15, 0.0);
  s.f0.add(0.1, 115.0).add(0.5, 105.0).add(1.15, 72.0);
  s.tilt.add(0.0, 0.6).add(1.2, 0.8);
  s.roughness.add(0.0, 0.35).add(1.2, 0.5);
  VoiceOptions options;
  options.tractScale = 0.93;
  return finish(renderVoice(s, 1.45, rng, options));
}

// "Hhhh-mmm": a weary exhale that closes into a hum.
Mono sighHum() {
  Rng rng(0x5160'0004);
  VoiceScore s;
  s.vowelAt(0.0, kSighOpen);
  s.vowelAt(0.45, vowel::kUh);
  s.vowelAt(0.6, vowel::kM);
  s.lips.add(0.0, 7000.0).add(0.45, 4000.0).add(0.6, 600.0);
  s.breath.add(0.0, 0.0).add(0.1, 0.85).add(0.5, 0.5).add(0.65, 0.12).add(1.0, 0.0);
  // The hum peaks at 0.62 s, just as the mouth reaches kM and the breath drops towards 0.12, so
  // tone replaces air.
  s.voice.add(0.5, 0.0).add(0.62, 0.55).add(0.9, 0.4).add(1.1, 0.0);
  s.f0.add(0.5, 100.0).add(1.1, 82.0);
  s.tilt.add(0.0, 0.4);
  return finish(renderVoice(s, 1.25, rng, VoiceOptions{}));
}

// A breath in, then a long, disappointed "ohhhh" falling in pitch.
Mono sighOhh() {
  Rng rng(0x5160'0005);
  VoiceScore s;
  inhale(s, 0.0, 0.3, 0.4);
  s.vowelAt(0.38, vowel::kO);
  s.vowelAt(1.8, vowel::kU);
  s.lips.add(0.38, 6500.0).add(1.8, 3000.0);
  s.breath.add(0.38, 0.0).add(0.48, 0.6).add(1.3, 0.35).add(1.9, 0.0);
  s.voice.add(0.42, 0.0).add(0.55, 0.75).add(1.2, 0.6).add(1.8, 0.0);
  s.f0.add(0.45, 135.0).add(0.7, 128.0).add(1.75, 85.0);
  s.vibrato.add(0.6, 0.0).add(1.2, 0.012);
  s.tilt.add(0.0, 0.45).add(1.8, 0.7);
  s.roughness.add(0.0, 0.15).add(1.8, 0.35);
  VoiceOptions options;
  options.tractScale = 0.95;
  return finish(renderVoice(s, 1.95, rng, options));
}

}  // namespace

// Numbers outside 1 to 5 throw; renderEffect filters names first, so an unknown name gives an
// empty sound there instead.
Mono sigh(int which) {
  switch (which) {
    case 1: return sighExhale();
    case 2: return sighInOut();
    case 3: return sighGroan();
    case 4: return sighHum();
    case 5: return sighOhh();
    default: throw std::out_of_range("sighs are numbered 1 to 5");
  }
}

}  // namespace synth
