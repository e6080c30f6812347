/*
 * Provides the parts for synthesising sounds: seeded random numbers, filters, time curves, a
 * reverb and final levelling. The filters and the reverb handle one sample per call and keep their
 * memory between calls, so one instance serves one signal, fed in order. The mastering functions
 * work on whole buffers instead: master alternates a loudness gain with a peak limiter until the
 * loudness settles or its rounds run out. Times and frequencies are turned into samples through
 * the shared rate kRate.
 */
#include "dsp.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <span>
#include <stdexcept>

#include "loudness.hpp"

namespace synth {

// Rounds to the nearest sample; a negative time counts as 0.
std::size_t samplesFor(double seconds) {
  return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * kRate));
}

// ---------------------------------------------------------------- Rng

namespace {
// Steps x and scrambles a copy of it, so neighbouring seeds, 0 included, give unrelated words.
std::uint64_t splitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
// k must be 1 to 63, because shifting a 64-bit value by 64 is undefined.
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

Rng::Rng(std::uint64_t seed) {
  // splitMix advances seed on each call, so the words differ. They must not all be zero, or next()
  // would return 0 for ever.
  for (auto& s : s_) s = splitMix(seed);
}

// One step of xoshiro256**. The result and t are taken from the old state, and the xor lines read
// words changed just above them, so their order is part of the sequence a seed gives.
std::uint64_t Rng::next() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them to [0, 1); 1 itself
// never comes out.
double Rng::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double Rng::uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }

// Box-Muller: two uniform numbers make two independent normal ones. The second is kept for the
// next call, so the generator advances only on every other call.
double Rng::normal() {
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  double u = 0.0;
  do {
    // Draws again on 0, whose logarithm is infinite.
    u = uniform();
  } while (u <= 1e-300);
  const double v = uniform();
  const double radius = std::sqrt(-2.0 * std::log(u));
  spare_ = radius * std::sin(kTwoPi * v);
  hasSpare_ = true;
  return radius * std::cos(kTwoPi * v);
}

// 1 - uniform() lies in (0, 1], so the logarithm is finite.
double Rng::exponential(double mean) { return -mean * std::log(1.0 - uniform()); }

// ---------------------------------------------------------------- Biquad

void Biquad::setCoefficients(double b0, double b1, double b2, double a0, double a1, double a2) {
  // Dividing by a0 here saves process a division per sample. The filter's memory is untouched, so
  // coefficients can change while a sound runs through.
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = a1 / a0;
  a2_ = a2 / a0;
}

Biquad Biquad::lowpass(double freq, double q) {
  Biquad f;
  f.setLowpass(freq, q);
  return f;
}

void Biquad::setLowpass(double freq, double q) {
  // The cap keeps w below pi, so the sine, and alpha with it, stays positive and the filter
  // stable.
  const double w = kTwoPi * std::min(freq, 0.49 * kRate) / kRate;
  const double alpha = std::sin(w) / (2.0 * q);
  const double c = std::cos(w);
  setCoefficients((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

Biquad Biquad::highpass(double freq, double q) {
  Biquad f;
  // freq is used uncapped here and in peaking, so it must lie below half the sample rate.
  const double w = kTwoPi * freq / kRate;
  const double alpha = std::sin(w) / (2.0 * q);
  const double c = std::cos(w);
  f.setCoefficients((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
  return f;
}

Biquad Biquad::bandpass(double freq, double q) {
  Biquad f;
  f.setBandpass(freq, q);
  return f;
}

void Biquad::setBandpass(double freq, double q) {
  const double w = kTwoPi * std::min(freq, 0.49 * kRate) / kRate;
  const double alpha = std::sin(w) / (2.0 * q);
  const double c = std::cos(w);
  // With alpha and -alpha on top, the gain at freq is exactly 1 whatever q is.
  setCoefficients(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

Biquad Biquad::peaking(double freq, double q, double gainDb) {
  Biquad f;
  // Divides by 40 and not 20 because a acts twice, above and below the line: 6 dB gives a = 1.41,
  // and a gain of a * a = 2.0 at freq.
  const double a = std::pow(10.0, gainDb / 40.0);
  const double w = kTwoPi * freq / kRate;
  const double alpha = std::sin(w) / (2.0 * q);
  const double c = std::cos(w);
  f.setCoefficients(1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c,
                    1.0 - alpha / a);
  return f;
}

double Biquad::process(double x) {
  const double y = b0_ * x + z1_;
  // z1_ needs the z2_ of the previous sample, so it is updated before z2_.
  z1_ = b1_ * x - a1_ * y + z2_;
  z2_ = b2_ * x - a2_ * y;
  return y;
}

// ---------------------------------------------------------------- Resonator

void Resonator::set(double freq, double bandwidth) {
  const double t = 1.0 / kRate;
  // The bandwidth sets how fast the ringing dies: a narrower one brings c_ closer to -1 and lets
  // it last longer.
  c_ = -std::exp(-kTwoPi * bandwidth * t);
  b_ = 2.0 * std::exp(-kPi * bandwidth * t) * std::cos(kTwoPi * freq * t);
  // Makes the gain 1 at zero frequency: a steady input x settles at a_ * x / (1 - b_ - c_) = x.
  a_ = 1.0 - b_ - c_;
}

double Resonator::process(double x) {
  const double y = a_ * x + b_ * y1_ + c_ * y2_;
  y2_ = y1_;
  y1_ = y;
  return y;
}

double OnePole::process(double x, double cutoff) {
  // Computed on every call, so the cutoff can move from sample to sample. For a positive cutoff k
  // stays between 0 and 1, and y_ approaches x without overshooting.
  const double k = 1.0 - std::exp(-kTwoPi * std::min(cutoff, 0.45 * kRate) / kRate);
  y_ += k * (x - y_);
  return y_;
}

// ---------------------------------------------------------------- Curve

Curve& Curve::add(double t, double v) {
  if (!points_.empty() && t < points_.back().first) {
    throw std::logic_error("Curve points must be added in time order");
  }
  // Two points may share a time, which makes a jump; between the curve's ends, at() uses the later
  // one from that moment.
  points_.emplace_back(t, v);
  return *this;
}

double Curve::at(double t) const {
  if (points_.empty()) return 0.0;
  if (t <= points_.front().first) return points_.front().second;
  if (t >= points_.back().first) return points_.back().second;
  // cursor_ remembers the last segment, so rising times are found quickly; a time before it starts
  // the search again from the front.
  if (cursor_ >= points_.size() || points_[cursor_].first > t) cursor_ = 0;
  while (cursor_ + 1 < points_.size() && points_[cursor_ + 1].first <= t) ++cursor_;
  // t is below the last point's time here, so the walk stopped early enough for cursor_ + 1 to
  // exist.
  const auto& [t0, v0] = points_[cursor_];
  const auto& [t1, v1] = points_[cursor_ + 1];
  if (t1 <= t0) return v1;
  const double u = (t - t0) / (t1 - t0);
  // A half cosine, flat at both points, so segments join without a corner. From 0 to 10, a quarter
  // of the way gives 1.46 and half way gives 5.
  return v0 + (v1 - v0) * 0.5 * (1.0 - std::cos(kPi * u));
}

double Curve::lastValue() const { return points_.empty() ? 0.0 : points_.back().second; }

// ---------------------------------------------------------------- Reverb

namespace {
constexpr std::size_t kCombTuning[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::size_t kAllPassTuning[] = {556, 441, 341, 225};
constexpr std::size_t kStereoSpread = 23;
constexpr double kReverbInputGain = 0.015;
}  // namespace

Reverb::Reverb(double roomSize, double damping)
    : feedback_(0.7 + 0.28 * roomSize), damping_(0.4 * damping) {
  // The right side's delays are 23 samples longer, so its echoes differ from the left's and the
  // room sounds wide.
  for (std::size_t len : kCombTuning) {
    combsL_.push_back(Comb{std::vector<double>(len, 0.0)});
    combsR_.push_back(Comb{std::vector<double>(len + kStereoSpread, 0.0)});
  }
  for (std::size_t len : kAllPassTuning) {
    allPassL_.push_back(AllPass{std::vector<double>(len, 0.0)});
    allPassR_.push_back(AllPass{std::vector<double>(len + kStereoSpread, 0.0)});
  }
}

// Reading before overwriting delays the signal by the whole buffer. The fed-back signal passes a
// low-pass in store, so high tones die sooner; feedback must stay below 1 for the echoes to fade,
// and a roomSize of 1 gives 0.98.
double Reverb::comb(Comb& c, double in, double feedback, double damp) {
  const double out = c.buffer[c.pos];
  c.store = out * (1.0 - damp) + c.store * damp;
  c.buffer[c.pos] = in + c.store * feedback;
  if (++c.pos == c.buffer.size()) c.pos = 0;
  return out;
}

double Reverb::allPass(AllPass& a, double in) {
  const double delayed = a.buffer[a.pos];
  a.buffer[a.pos] = in + delayed * 0.5;
  if (++a.pos == a.buffer.size()) a.pos = 0;
  return delayed - in;
}

// The combs run side by side and are summed; the all-passes follow one after another and smear the
// echoes. Only reverberation comes out, silent for the first 1116 samples, so the caller adds the
// direct sound.
std::pair<double, double> Reverb::process(double in) {
  const double x = in * kReverbInputGain;
  double left = 0.0;
  double right = 0.0;
  for (auto& c : combsL_) left += comb(c, x, feedback_, damping_);
  for (auto& c : combsR_) right += comb(c, x, feedback_, damping_);
  for (auto& a : allPassL_) left = allPass(a, left);
  for (auto& a : allPassR_) right = allPass(a, right);
  return {left, right};
}

Mono addRoom(const Mono& in, double roomSize, double damping, double wet) {
  Reverb room(roomSize, damping);
  // As long as the input, so a tail that should ring out needs silence at the end of in.
  Mono out(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto [l, r] = room.process(in[i]);
    out[i] = in[i] + wet * 0.5 * (l + r);
  }
  return out;
}

// ---------------------------------------------------------------- mastering

void fadeEdges(Mono& x, double inSeconds, double outSeconds) {
  const std::size_t n = x.size();
  // Capped at the length; where the two fades overlap in a short sound, both factors apply.
  const std::size_t fadeIn = std::min(n, samplesFor(inSeconds));
  const std::size_t fadeOut = std::min(n, samplesFor(outSeconds));
  for (std::size_t i = 0; i < fadeIn; ++i) {
    // Starts from exactly 0. A fade of no samples skips the loop, and the division with it.
    x[i] *= 0.5 * (1.0 - std::cos(kPi * static_cast<double>(i) / static_cast<double>(fadeIn)));
  }
  for (std::size_t i = 0; i < fadeOut; ++i) {
    const double g =
        0.5 * (1.0 - std::cos(kPi * static_cast<double>(i) / static_cast<double>(fadeOut)));
    // Counts back from the end, so the last sample becomes 0.
    x[n - 1 - i] *= g;
  }
}

double peakOf(const std::vector<const Mono*>& channels) {
  double peak = 0.0;
  for (const Mono* c : channels) {
    for (double v : *c) peak = std::max(peak, std::abs(v));
  }
  return peak;
}

double gainToLoudness(const std::vector<const Mono*>& channels, double targetLufs) {
  std::vector<std::span<const double>> spans;
  for (const Mono* c : channels) spans.emplace_back(*c);
  // The channels are measured together and share one gain, which keeps their balance.
  const double measured = loudness::integratedLufs(spans, kRate);
  if (!std::isfinite(measured)) throw std::runtime_error("cannot normalise a silent sound");
  // From -20 to -14 LUFS is 6 dB, a factor of 2.0.
  return std::pow(10.0, (targetLufs - measured) / 20.0);
}

namespace {

// Index into a buffer of length n for a position that may run off either end:
// wrapped for a loop, clamped otherwise.
std::size_t edgeIndex(std::ptrdiff_t i, std::size_t n, bool circular) {
  const auto len = static_cast<std::ptrdiff_t>(n);
  // C++ keeps the sign in a remainder, hence the added len: with n = 5, i = -1 gives 4. n must not
  // be 0.
  if (circular) return static_cast<std::size_t>(((i % len) + len) % len);
  return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, len - 1));
}

// out[i] = min of v over [i - radius, i + radius].
Mono slidingMin(const Mono& v, std::size_t radius, bool circular) {
  const std::size_t n = v.size();
  const auto r = static_cast<std::ptrdiff_t>(radius);
  Mono out(n);
  // Candidates in order of position with rising values, so the front is the minimum. A value at
  // least as large as a newer one can never be the minimum again and is dropped.
  std::deque<std::pair<std::ptrdiff_t, double>> window;
  for (std::ptrdiff_t e = -r; e < static_cast<std::ptrdiff_t>(n) + r; ++e) {
    const double value = v[edgeIndex(e, n, circular)];
    while (!window.empty() && window.back().second >= value) window.pop_back();
    window.emplace_back(e, value);
    // The window is complete once e is radius past its centre. With radius 1, the gains 1, 0.5, 1,
    // 1 give 0.5, 0.5, 0.5, 1.
    const std::ptrdiff_t centre = e - r;
    while (window.front().first < centre - r) window.pop_front();
    if (centre >= 0) out[static_cast<std::size_t>(centre)] = window.front().second;
  }
  return out;
}

// out[i] = mean of v over [i - radius, i + radius].
Mono slidingMean(const Mono& v, std::size_t radius, bool circular) {
  const std::size_t n = v.size();
  const auto r = static_cast<std::ptrdiff_t>(radius);
  Mono out(n);
  double sum = 0.0;
  for (std::ptrdiff_t e = -r; e <= r; ++e) sum += v[edgeIndex(e, n, circular)];
  const double width = static_cast<double>(2 * radius + 1);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = sum / width;
    const auto ip = static_cast<std::ptrdiff_t>(i);
    // Adds the sample that enters and subtracts the one that leaves, so the cost does not grow
    // with the radius.
    sum += v[edgeIndex(ip + r + 1, n, circular)] - v[edgeIndex(ip - r, n, circular)];
  }
  return out;
}

// Look-ahead peak limiter. The gain curve is the sliding minimum of the gain
// each sample needs, given a slow release and then smoothed by a moving mean
// of the same width; the mean of minima over windows that all contain a
// sample can never exceed that sample's own need, so no peak passes.
void limit(const std::vector<Mono*>& channels, double ceiling, bool circular) {
  // There must be at least one channel, and all must have the length of the first.
  const std::size_t n = channels.front()->size();
  Mono need(n, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    double peak = 0.0;
    for (const Mono* c : channels) peak = std::max(peak, std::abs((*c)[i]));
    // A peak of 0.8 under a ceiling of 0.5 needs a gain of 0.625. The loudest channel decides for
    // all of them, so the stereo image does not shift.
    if (peak > ceiling) need[i] = ceiling / peak;
  }
  const std::size_t radius = samplesFor(0.002);
  Mono gain = slidingMin(need, radius, circular);

  // Release: the gain may climb back towards 1 only gradually.
  const double release = 1.0 - std::exp(-1.0 / (0.08 * kRate));
  double g = 1.0;
  // A loop's end runs into its start, so the first pass only finds the g that carries over and the
  // second writes the gains.
  const std::size_t passes = circular ? 2 : 1;
  for (std::size_t pass = 0; pass < passes; ++pass) {
    for (std::size_t i = 0; i < n; ++i) {
      // Falls at once but climbs by a fixed share of the remaining distance to 1. The minimum
      // keeps g from rising above gain[i], which the peak guarantee depends on.
      g = std::min(gain[i], g + (1.0 - g) * release);
      if (pass + 1 == passes) gain[i] = g;
    }
  }
  gain = slidingMean(gain, radius, circular);
  for (Mono* c : channels) {
    for (std::size_t i = 0; i < n; ++i) (*c)[i] *= gain[i];
  }
}

}  // namespace

void master(std::vector<Mono*> channels, double targetLufs, double ceilingDb, bool circular) {
  const double ceiling = std::pow(10.0, ceilingDb / 20.0);
  // Points at the same buffers, so each round measures what the last one left.
  std::vector<const Mono*> view(channels.begin(), channels.end());
  for (int round = 0; round < 6; ++round) {
    const double gain = gainToLoudness(view, targetLufs);
    // Limiting lowers the loudness, so it is measured again. The first round never stops here, so
    // the limiter runs at least once even if the loudness already fits.
    if (round > 0 && std::abs(20.0 * std::log10(gain)) < 0.02) break;
    for (Mono* c : channels) {
      for (double& v : *c) v *= gain;
    }
    // Comes last in a round, so the ceiling holds when the loop ends, even if the loudness is then
    // still off target.
    limit(channels, ceiling, circular);
  }
}

}  // namespace synth
