#include <algorithm>
#include <cmath>
#include <vector>

#include "sounds.hpp"

namespace synth {

namespace {

// Adds a decaying sine whose pitch follows `pitch(t)` (Hz, t from the event's
// start) into `out` at `start`, with a short raised-cosine attack.
template <typename Pitch>
void addChirp(Mono& out, double start, double length, double level, double decay,
              double attack, Pitch pitch) {
  const std::size_t first = samplesFor(start);
  const std::size_t count = samplesFor(length);
  const std::size_t attackSamples = std::max<std::size_t>(1, samplesFor(attack));
  double phase = 0.0;
  for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = timeOf(i);
    const double rise =
        i < attackSamples
            ? 0.5 * (1.0 - std::cos(kPi * static_cast<double>(i) / static_cast<double>(attackSamples)))
            : 1.0;
    out[first + i] += level * rise * std::exp(-t / decay) * std::sin(phase);
    phase += kTwoPi * pitch(t) / kRate;
  }
}

}  // namespace

Mono pour() {
  Rng rng(0x5170'0001);
  constexpr double kLength = 4.8;
  const std::size_t n = samplesFor(kLength);
  Mono out(n, 0.0);

  // How full the glass is: the air column above the liquid shortens as it
  // fills, so its quarter-wave resonance climbs from about 650 Hz to 1.8 kHz.
  const auto fill = [](double t) { return 0.08 + 0.64 * t / kLength; };
  const auto columnPitch = [&](double t) {
    constexpr double kGlassHeight = 0.13;  // m
    constexpr double kEndCorrection = 0.012;
    return 343.0 / (4.0 * (kGlassHeight * (1.0 - fill(t)) + kEndCorrection));
  };

  // Glugs: the flask gulps air every 110-190 ms; each gulp is a big bubble
  // rising in pitch ("gloop"), a surge of the stream and a spray of small
  // bubbles.
  std::vector<double> glugTimes;
  for (double t = 0.06; t < kLength - 0.1; t += std::clamp(rng.normal() * 0.025 + 0.145, 0.11, 0.19)) {
    glugTimes.push_back(t);
  }
  for (double t : glugTimes) {
    const double f0 = rng.uniform(230.0, 330.0) * (1.0 + 0.7 * fill(t));
    const double sweep = rng.uniform(0.35, 0.6);
    // Drawn one at a time: arguments' order of evaluation differs between
    // compilers, and the sound must be the same whichever built it.
    const double decay = rng.uniform(0.025, 0.04);
    const double level = 0.4 * rng.uniform(0.7, 1.0);
    addChirp(out, t, 0.16, level, decay, 0.004,
             [=](double u) { return f0 * (1.0 + sweep * (1.0 - std::exp(-u / 0.025))); });
    const int spray = 5 + static_cast<int>(rng.uniform() * 8.0);
    for (int k = 0; k < spray; ++k) {
      const double at = t + rng.uniform(0.005, 0.05);
      const double radius = 0.0012 * std::pow(3.0, rng.uniform());
      const double f = 3.26 / radius * (1.0 + 0.3 * fill(at));
      addChirp(out, at, 0.03, 0.12 * rng.uniform(0.4, 1.0), 0.006, 0.0005,
               [=](double u) { return f * (1.0 + 15.0 * u); });
    }
  }

  // Steady bubbling: Minnaert bubbles (pitch 3.26 / radius), mostly small,
  // each ringing briefly with a slight upward chirp as it settles.
  for (double t = 0.01; t < kLength - 0.03; t += rng.exponential(1.0 / 65.0)) {
    const double radius = 0.0008 * std::pow(0.0045 / 0.0008, std::pow(rng.uniform(), 1.6));
    const double damping = 0.13 / radius + 0.0072 * std::pow(radius, -1.5);  // 1/s
    const double f0 = 3.26 / radius * (1.0 + 0.3 * fill(t));
    const double chirp = rng.uniform(0.1, 0.3) * damping;
    const double level = 0.16 * std::pow(radius / 0.002, 0.6) * rng.uniform(0.3, 1.0);
    addChirp(out, t, 5.0 / damping, level, 1.0 / damping, 0.0004,
             [=](double u) { return f0 * (1.0 + chirp * u); });
  }

  // The stream: splash noise coloured by the glass's resonances (odd
  // harmonics of a tube closed at the liquid), surging with each glug.
  Biquad column = Biquad::bandpass(700.0, 5.0);
  Biquad overtone = Biquad::bandpass(2100.0, 7.0);
  Biquad splashLow = Biquad::highpass(1500.0, 0.7);
  Biquad splashHigh = Biquad::lowpass(7500.0, 0.7);
  Biquad body = Biquad::lowpass(260.0, 0.7);
  OnePole turbulence;
  std::size_t nextGlug = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = timeOf(i);
    if (i % 32 == 0) {
      column.setBandpass(columnPitch(t), 5.0);
      overtone.setBandpass(3.0 * columnPitch(t), 7.0);
    }
    while (nextGlug + 1 < glugTimes.size() && glugTimes[nextGlug + 1] <= t) ++nextGlug;
    double surge = 0.0;
    for (std::size_t k = nextGlug; k < std::min(glugTimes.size(), nextGlug + 2); ++k) {
      const double d = (t - glugTimes[k] - 0.02) / 0.03;
      surge += std::exp(-d * d);
    }
    const double wobble = 1.0 + 2.5 * turbulence.process(rng.normal(), 7.0);
    const double flow = std::max(0.2, (0.7 + 0.45 * surge) * wobble);
    const double noise = rng.normal();
    out[i] += flow * (0.55 * column.process(noise) + 0.22 * overtone.process(noise) +
                      0.07 * splashHigh.process(splashLow.process(noise)) +
                      0.25 * body.process(noise));
  }
  Biquad rumbleCut = Biquad::highpass(90.0, 0.7);
  for (double& v : out) v = rumbleCut.process(v);
  return out;
}

Mono boing() {
  constexpr double kLength = 0.42;
  const std::size_t n = samplesFor(kLength);
  Mono out(n, 0.0);
  // A twanged spring: the pitch wobbles around a slowly rising centre while
  // a resonant "wah" swings in step, both settling as the spring calms.
  constexpr double kWobble = 17.0;  // Hz
  Biquad wah = Biquad::bandpass(1100.0, 2.5);
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = timeOf(i);
    const double centre = 220.0 * (1.0 + 0.12 * t / kLength);
    const double f = centre * (1.0 + 0.28 * std::exp(-t / 0.11) * std::sin(kTwoPi * kWobble * t));
    phase += kTwoPi * f / kRate;
    if (i % 8 == 0) {
      wah.setBandpass(
          1100.0 * (1.0 + 0.55 * std::exp(-t / 0.18) * std::sin(kTwoPi * kWobble * t + 1.2)), 2.5);
    }
    double buzz = 0.0;
    for (int k = 1; k <= 16; ++k) {
      buzz += std::sin(static_cast<double>(k) * phase) / std::pow(static_cast<double>(k), 1.3);
    }
    const double attack = std::min(1.0, t / 0.003);
    const double env = attack * attack * std::exp(-t / 0.13);
    out[i] = env * (0.2 * std::sin(phase) + 1.0 * wah.process(buzz));
  }
  // A phone's speaker plays almost nothing under 300 Hz: the twang lives in
  // the buzz's harmonics and the wah, so the fundamental's rumble goes.
  Biquad lowCut1 = Biquad::highpass(400.0, 0.7071);
  Biquad lowCut2 = Biquad::highpass(400.0, 0.7071);
  for (double& v : out) v = lowCut2.process(lowCut1.process(v));
  return out;
}

Mono hit() {
  constexpr double kLength = 0.26;
  Mono out(samplesFor(kLength), 0.0);
  // A bright glassy "ting": two struck partials a fourth apart (the second a
  // hair sharp, so they shimmer), their inharmonic overtones dying fast, all
  // in the band a phone's speaker plays loudest.
  addChirp(out, 0.0, kLength, 0.55, 0.09, 0.002, [](double) { return 1568.0; });
  addChirp(out, 0.012, kLength - 0.012, 0.45, 0.08, 0.002, [](double) { return 2096.0; });
  addChirp(out, 0.0, 0.08, 0.22, 0.018, 0.001, [](double) { return 1568.0 * 2.76; });
  addChirp(out, 0.012, 0.08, 0.18, 0.015, 0.001, [](double) { return 2096.0 * 2.76; });
  return out;
}

}  // namespace synth
