// Small DSP toolkit for the sound synthesiser: a deterministic random source,
// filters, breakpoint curves, a stereo room reverb and the mastering steps
// (loudness normalisation, peak limiting, fades).
#pragma once

#include <cstddef>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace synth {

inline constexpr double kRate = 44100.0;
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Mono = std::vector<double>;

struct Stereo {
  Mono left;
  Mono right;
};

// Number of samples in `seconds` at kRate, rounded to the nearest sample.
std::size_t samplesFor(double seconds);

// Time in seconds of sample `i`.
inline double timeOf(std::size_t i) { return static_cast<double>(i) / kRate; }

// xoshiro256** seeded through SplitMix64. Written out here (rather than using
// <random> distributions) so the same seed gives the same sounds with every
// standard library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed);
  std::uint64_t next();
  double uniform();  // [0, 1)
  double uniform(double lo, double hi);
  double normal();  // mean 0, deviation 1
  double exponential(double mean);

 private:
  std::uint64_t s_[4];
  bool hasSpare_ = false;
  double spare_ = 0.0;
};

// Biquad section (RBJ cookbook designs), transposed direct form II.
class Biquad {
 public:
  static Biquad lowpass(double freq, double q);
  static Biquad highpass(double freq, double q);
  static Biquad bandpass(double freq, double q);  // 0 dB at the centre
  static Biquad peaking(double freq, double q, double gainDb);

  // Retunes a band-pass in place, keeping the state (for swept filters).
  void setBandpass(double freq, double q);
  void setLowpass(double freq, double q);
  double process(double x);

 private:
  void setCoefficients(double b0, double b1, double b2, double a0, double a1, double a2);
  double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
  double z1_ = 0.0, z2_ = 0.0;
};

// Two-pole resonator with unity gain at DC, as used in cascade formant
// synthesisers: a chain of these shapes a vowel with natural relative
// formant levels.
class Resonator {
 public:
  void set(double freq, double bandwidth);
  double process(double x);

 private:
  double a_ = 1.0, b_ = 0.0, c_ = 0.0;
  double y1_ = 0.0, y2_ = 0.0;
};

// One-pole low-pass whose cutoff may change every sample.
class OnePole {
 public:
  double process(double x, double cutoff);

 private:
  double y_ = 0.0;
};

// Piecewise curve through (time, value) points with raised-cosine easing
// between them; constant before the first and after the last point.
class Curve {
 public:
  Curve() = default;
  explicit Curve(double initial) { add(0.0, initial); }
  // Points must come in non-decreasing time; an equal time makes a step.
  Curve& add(double t, double v);
  double at(double t) const;
  double lastValue() const;

 private:
  std::vector<std::pair<double, double>> points_;
  mutable std::size_t cursor_ = 0;
};

// Stereo room reverb: eight damped comb filters into four all-passes per
// channel, the right channel's delays slightly longer for width.
class Reverb {
 public:
  Reverb(double roomSize, double damping);
  // Processes one input sample (mono send) into a wet stereo pair.
  std::pair<double, double> process(double in);

 private:
  struct Comb {
    std::vector<double> buffer;
    std::size_t pos = 0;
    double store = 0.0;
  };
  struct AllPass {
    std::vector<double> buffer;
    std::size_t pos = 0;
  };
  static double comb(Comb& c, double in, double feedback, double damp);
  static double allPass(AllPass& a, double in);

  std::vector<Comb> combsL_, combsR_;
  std::vector<AllPass> allPassL_, allPassR_;
  double feedback_;
  double damping_;
};

// Mono convenience: runs `in` through a Reverb and mixes wet into dry.
Mono addRoom(const Mono& in, double roomSize, double damping, double wet);

// Multiplies the first and last samples by raised-cosine ramps.
void fadeEdges(Mono& x, double inSeconds, double outSeconds);

// Gain that brings `x` to `targetLufs` (integrated, gated).
double gainToLoudness(const std::vector<const Mono*>& channels, double targetLufs);

// Brings the channels to the loudness target and holds every peak below
// `ceilingDb` with a smooth look-ahead limiter. With `circular` the buffers
// are treated as one period of a loop, so the gain curve wraps at the seam.
void master(std::vector<Mono*> channels, double targetLufs, double ceilingDb, bool circular);

// Largest absolute sample over the channels.
double peakOf(const std::vector<const Mono*>& channels);

}  // namespace synth
