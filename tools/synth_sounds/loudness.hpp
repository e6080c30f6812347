// Integrated loudness in LUFS after ITU-R BS.1770: K-weighting (a high shelf
// for the head's effect plus a low cut), mean square over 400 ms blocks that
// overlap by 75 %, an absolute gate at -70 LUFS and a relative gate 10 LU
// under the ungated level. Left and right count with weight 1.
//
// Header-only so the synthesiser (which normalises with it) and the asset
// tests (which check the baked files with it) measure the same way.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

namespace loudness {

namespace detail {

struct Biquad {
  double b0, b1, b2, a1, a2;
  double z1 = 0.0, z2 = 0.0;
  double process(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// The two K-weighting stages, designed for any sample rate from the analogue
// prototypes (shelf +4 dB above about 1.7 kHz, second-order high-pass at 38 Hz).
inline Biquad shelfStage(double rate) {
  const double f0 = 1681.974450955533;
  const double gainDb = 3.999843853973347;
  const double q = 0.7071752369554196;
  const double k = std::tan(std::numbers::pi * f0 / rate);
  const double vh = std::pow(10.0, gainDb / 20.0);
  const double vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1.0 + k / q + k * k;
  return Biquad{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                (1.0 - k / q + k * k) / a0};
}

inline Biquad highPassStage(double rate) {
  const double f0 = 38.13547087602444;
  const double q = 0.5003270373238773;
  const double k = std::tan(std::numbers::pi * f0 / rate);
  const double a0 = 1.0 + k / q + k * k;
  return Biquad{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

}  // namespace detail

// Level below which a signal counts as silent (the absolute gate).
inline constexpr double kSilence = -70.0;

// Integrated loudness of the channels (all the same length). A signal shorter
// than one block is measured as a single block; silence reads -infinity.
template <typename Sample>
double integratedLufs(const std::vector<std::span<const Sample>>& channels, double rate) {
  if (channels.empty() || channels.front().empty()) {
    return -std::numeric_limits<double>::infinity();
  }
  const std::size_t n = channels.front().size();

  // Sum over channels of the K-weighted squares, sample by sample.
  std::vector<double> power(n, 0.0);
  for (const auto& channel : channels) {
    detail::Biquad shelf = detail::shelfStage(rate);
    detail::Biquad highPass = detail::highPassStage(rate);
    for (std::size_t i = 0; i < n && i < channel.size(); ++i) {
      const double y = highPass.process(shelf.process(static_cast<double>(channel[i])));
      power[i] += y * y;
    }
  }
  std::vector<double> prefix(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + power[i];

  const auto block = static_cast<std::size_t>(std::lround(0.4 * rate));
  const auto hop = static_cast<std::size_t>(std::lround(0.1 * rate));
  std::vector<double> blocks;
  if (n <= block) {
    blocks.push_back(prefix[n] / static_cast<double>(n));
  } else {
    for (std::size_t start = 0; start + block <= n; start += hop) {
      blocks.push_back((prefix[start + block] - prefix[start]) / static_cast<double>(block));
    }
  }

  const auto level = [](double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); };
  const auto gatedMean = [&](double gate) {
    double sum = 0.0;
    std::size_t count = 0;
    for (double z : blocks) {
      if (z > 0.0 && level(z) > gate) {
        sum += z;
        ++count;
      }
    }
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
  };

  const double ungated = gatedMean(kSilence);
  if (ungated <= 0.0) return -std::numeric_limits<double>::infinity();
  const double gated = gatedMean(level(ungated) - 10.0);
  return level(gated);
}

}  // namespace loudness
