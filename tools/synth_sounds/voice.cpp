#include "voice.hpp"

#include <algorithm>
#include <cmath>

namespace synth {

VoiceScore::VoiceScore() {
  for (int k = 0; k < 5; ++k) {
    formant[k] = Curve(vowel::kA.freq[k]);
    bandwidth[k] = Curve(vowel::kA.bandwidth[k]);
  }
}

void VoiceScore::vowelAt(double t, const Formants& v) {
  for (int k = 0; k < 5; ++k) {
    formant[k].add(t, v.freq[k]);
    bandwidth[k].add(t, v.bandwidth[k]);
  }
}

namespace {

// Rosenberg glottal pulse over one period (phase in [0, 1)): opening phase of
// 40 % of the period, closing phase of 16 %, then closed. Returns the flow
// and its derivative; the derivative (which includes the lips' radiation) is
// the excitation, the flow gates the breath noise.
constexpr double kOpen = 0.40;
constexpr double kClose = 0.16;

struct Glottis {
  double flow;
  double slope;
};

Glottis glottalPulse(double phase) {
  if (phase < kOpen) {
    return {0.5 * (1.0 - std::cos(kPi * phase / kOpen)),
            0.5 * kPi / kOpen * std::sin(kPi * phase / kOpen)};
  }
  if (phase < kOpen + kClose) {
    const double u = (phase - kOpen) / kClose;
    return {std::cos(0.5 * kPi * u), -0.5 * kPi / kClose * std::sin(0.5 * kPi * u)};
  }
  return {0.0, 0.0};
}

// Relative weight of noise against the pulse, so a breath level of 1 sounds
// about as strong as a voice level of 1.
constexpr double kNoiseGain = 0.9;
constexpr double kPulseGain = 1.0 / (0.5 * kPi / kClose);
// Level of the presence branch (see renderVoice) against the cascade.
constexpr double kPresenceGain = 0.55;
// Level of the breath that rides on a voiced sound, in the presence branch.
constexpr double kVoicedHiss = 1.3;

}  // namespace

Mono renderVoice(const VoiceScore& score, double duration, Rng& rng, const VoiceOptions& options) {
  const std::size_t n = samplesFor(duration);
  Mono out(n, 0.0);
  Resonator tract[5];
  OnePole tiltFilter;
  OnePole lipFilter;
  OnePole jitterNoise;
  Biquad dcBlock = Biquad::highpass(60.0, 0.7071);
  // Presence: the cascade of unity-gain resonators rolls off steeply above
  // the third formant and leaves almost nothing above 3 kHz, the one band a
  // phone's small speaker plays well. A parallel branch takes the source's
  // upper harmonics and its breath through two resonances of the upper vocal
  // tract (about 3.5 and 5 kHz), as air and teeth brighten a real voice.
  Biquad presenceCut = Biquad::highpass(2400.0, 0.7071);
  Biquad presenceLow = Biquad::bandpass(3500.0, 1.4);
  Biquad presenceHigh = Biquad::bandpass(5200.0, 1.2);

  double phase = 0.0;
  double periodLevel = 1.0;
  bool oddPeriod = false;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = timeOf(i);
    if (i % 16 == 0) {
      for (int k = 0; k < 5; ++k) {
        // An open glottis ("h") damps the first formant.
        const double extraDamping = k == 0 ? 250.0 * std::min(1.0, score.breath.at(t)) : 0.0;
        tract[k].set(score.formant[k].at(t) * options.tractScale,
                     score.bandwidth[k].at(t) + extraDamping);
      }
    }

    const double wander = jitterNoise.process(rng.normal(), 25.0) * 4.0;
    const double f0 = score.f0.at(t) * (1.0 + options.jitter * wander) *
                      (1.0 + score.vibrato.at(t) * std::sin(kTwoPi * 5.5 * t));
    phase += f0 / kRate;
    if (phase >= 1.0) {
      phase -= 1.0;
      oddPeriod = !oddPeriod;
      periodLevel = std::clamp(1.0 + options.shimmer * rng.normal(), 0.6, 1.4);
      if (oddPeriod) periodLevel *= 1.0 - 0.7 * score.roughness.at(t);
    }

    const Glottis g = glottalPulse(phase);
    const double voiceLevel = score.voice.at(t);
    const double tilt = std::clamp(score.tilt.at(t), 0.0, 1.0);
    double source = voiceLevel * periodLevel * g.slope * kPulseGain;
    // A soft, breathy source loses its upper harmonics.
    source = tiltFilter.process(source, 6000.0 * std::pow(0.08, tilt));
    source *= 1.0 + 1.5 * tilt;  // keep the level roughly even as tilt dulls it

    // Turbulence: the free "h" stream plus noise riding on each glottal opening.
    const double noise = rng.normal() * kNoiseGain *
                         (score.breath.at(t) + 0.35 * tilt * voiceLevel * g.flow);

    double y = source + noise;
    for (auto& r : tract) y = r.process(y);
    // Breath that rides on every glottal opening, even in a pressed voice.
    const double hiss = rng.normal() * kNoiseGain * voiceLevel * (0.3 + g.flow);
    const double upper = presenceCut.process(source + 1.6 * noise + kVoicedHiss * hiss);
    y += kPresenceGain * (presenceLow.process(upper) + 0.7 * presenceHigh.process(upper));
    y = lipFilter.process(y, score.lips.at(t));
    out[i] = dcBlock.process(y);
  }
  return out;
}

void addSyllable(VoiceScore& score, const Syllable& s) {
  const double t0 = s.onset;
  double vowelStart = t0 + s.aspiration;

  if (s.lipsShut) {
    // "hm": a short nasal puff, then a hum through closed lips.
    score.vowelAt(t0, vowel::kM);
    score.lips.add(t0, 650.0);
    score.breath.add(t0, 0.0).add(t0 + 0.6 * s.aspiration, 0.35 * s.breathiness * s.level);
    score.breath.add(vowelStart + 0.02, 0.05 * s.level);
  } else if (s.nasalOnset > 0.0) {
    // "mwa": murmur with the lips shut, open through "w" into the vowel.
    const double open = t0 + s.nasalOnset;
    vowelStart = open + 0.04;
    score.vowelAt(t0, vowel::kM);
    score.vowelAt(open, vowel::kM);
    score.vowelAt(open + 0.035, vowel::kU);
    score.vowelAt(vowelStart + 0.05, s.vowel);
    score.lips.add(t0, 700.0).add(open, 800.0).add(open + 0.05, 9000.0);
    score.voice.add(t0, 0.0).add(t0 + 0.025, 0.45 * s.level).add(open, 0.55 * s.level);
    score.f0.add(t0, s.f0Start * 0.95).add(open, s.f0Start);
    score.breath.add(t0, 0.0).add(vowelStart, 0.08 * s.level);
  } else {
    score.vowelAt(t0, s.vowel);
    score.lips.add(t0, 9000.0);
    score.breath.add(t0, 0.0).add(t0 + 0.65 * s.aspiration, s.breathiness * s.level);
    score.breath.add(vowelStart + 0.025, 0.12 * s.breathiness * s.level);
  }

  const double end = vowelStart + s.voiced;
  score.tilt.add(vowelStart, s.tilt).add(end, s.tilt + 0.25);
  score.roughness.add(vowelStart, s.roughness).add(end, std::min(1.0, s.roughness + 0.2));
  score.vibrato.add(vowelStart, 0.0).add(vowelStart + 0.4 * s.voiced, s.vibrato);
  score.vibrato.add(end, s.vibrato);
  score.f0.add(vowelStart, s.f0Start)
      .add(vowelStart + 0.3 * s.voiced, s.f0Peak)
      .add(end, s.f0End);

  if (s.nasalOnset <= 0.0) score.voice.add(vowelStart, 0.0);
  score.voice.add(vowelStart + 0.015, s.level)
      .add(vowelStart + 0.55 * s.voiced, 0.85 * s.level)
      .add(end, 0.0);
  score.breath.add(end, 0.15 * s.breathiness * s.level).add(end + s.tail, 0.0);
  if (s.lipsShut) {
    score.vowelAt(end, vowel::kM);
    score.lips.add(end, 650.0);
  } else {
    score.vowelAt(end, s.vowel);
    score.lips.add(end, 9000.0);
  }
}

}  // namespace synth
