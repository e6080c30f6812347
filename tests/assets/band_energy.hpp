// Share of a sound's energy that lies in a band of frequencies, from an
// averaged power spectrum (Hann-windowed 4096-point frames, half overlapping).
// The sound checks use it to tell whether a sound carries through a phone's
// small speaker, which reproduces little below a few hundred hertz.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

namespace qwel_test {

// Averaged power per FFT bin (bins 0 .. N/2) of `x`; bin k is k * rate / N Hz.
inline std::vector<double> powerSpectrum(std::span<const float> x, std::size_t n = 4096) {
  std::vector<double> power(n / 2 + 1, 0.0);
  std::vector<std::complex<double>> frame(n);
  for (std::size_t start = 0; start + n <= x.size() || start == 0; start += n / 2) {
    for (std::size_t i = 0; i < n; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
      frame[i] = start + i < x.size() ? w * x[start + i] : 0.0;
    }
    // Iterative radix-2 FFT.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
      std::size_t bit = n >> 1;
      for (; (j & bit) != 0; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(frame[i], frame[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
      const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
      const std::complex<double> step(std::cos(angle), std::sin(angle));
      for (std::size_t i = 0; i < n; i += len) {
        std::complex<double> w(1.0, 0.0);
        for (std::size_t k = 0; k < len / 2; ++k) {
          const std::complex<double> a = frame[i + k];
          const std::complex<double> b = frame[i + k + len / 2] * w;
          frame[i + k] = a + b;
          frame[i + k + len / 2] = a - b;
          w *= step;
        }
      }
    }
    for (std::size_t k = 0; k < power.size(); ++k) power[k] += std::norm(frame[k]);
    if (start + n >= x.size()) break;
  }
  return power;
}

// Fraction (0..1) of the energy of `x` between `loHz` and `hiHz`.
inline double energyShareIn(std::span<const float> x, int rate, double loHz, double hiHz) {
  constexpr std::size_t kSize = 4096;
  const std::vector<double> power = powerSpectrum(x, kSize);
  double inside = 0.0;
  double total = 0.0;
  for (std::size_t k = 1; k < power.size(); ++k) {
    const double hz = static_cast<double>(k) * rate / static_cast<double>(kSize);
    total += power[k];
    if (hz >= loHz && hz < hiHz) inside += power[k];
  }
  return total > 0.0 ? inside / total : 0.0;
}

}  // namespace qwel_test
