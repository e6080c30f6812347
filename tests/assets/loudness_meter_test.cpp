// The loudness meter that the synthesiser normalises with and the asset tests
// compare with, checked against the calibration points of ITU-R BS.1770:
// a full-scale 997 Hz sine in one channel reads -3.01 LUFS.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "loudness.hpp"

namespace {

constexpr double kRate = 44100.0;

std::vector<double> sine(double freq, double amplitude, double seconds) {
  std::vector<double> x(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = amplitude * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / kRate);
  }
  return x;
}

double lufs(const std::vector<double>& mono) {
  return loudness::integratedLufs(std::vector<std::span<const double>>{mono}, kRate);
}

struct ToneCase {
  double freq;
  double amplitude;
  double expected;
  double tolerance;
};

class SoundLoudnessMeter : public testing::TestWithParam<ToneCase> {};

// The calibration tone, its level scaling, and the K-weighting's two ends:
// the shelf lifts highs by about 4 dB (3.35 dB above the 997 Hz reading), the
// high-pass cuts deep bass by 10 dB or more.
TEST_P(SoundLoudnessMeter, ReadsSteadyTones) {
  const ToneCase c = GetParam();
  EXPECT_NEAR(lufs(sine(c.freq, c.amplitude, 3.0)), c.expected, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Tones, SoundLoudnessMeter,
                         testing::Values(ToneCase{997.0, 1.0, -3.01, 0.05},
                                         ToneCase{997.0, 0.1, -23.01, 0.05},
                                         ToneCase{10000.0, 1.0, -3.01 + 3.35, 0.2},
                                         ToneCase{25.0, 1.0, -14.1, 1.0}));

TEST(SoundLoudnessMeterGating, TwoEqualChannelsReadThreeDecibelsMore) {
  const auto tone = sine(997.0, 0.1, 3.0);
  const double both =
      loudness::integratedLufs(std::vector<std::span<const double>>{tone, tone}, kRate);
  EXPECT_NEAR(both, lufs(tone) + 3.01, 0.05);
}

// Blocks straddling an edge of the tone count (they pass both gates), so a
// 10 s tone reads a little under its steady level; without the absolute gate
// the 5 s of silence would pull it down by 1.8 dB.
TEST(SoundLoudnessMeterGating, SilenceAroundASoundIsIgnored) {
  auto padded = std::vector<double>(static_cast<std::size_t>(2.0 * kRate), 0.0);
  const auto tone = sine(997.0, 0.1, 10.0);
  padded.insert(padded.end(), tone.begin(), tone.end());
  padded.resize(padded.size() + static_cast<std::size_t>(3.0 * kRate), 0.0);
  EXPECT_NEAR(lufs(padded), lufs(tone), 0.2);
}

TEST(SoundLoudnessMeterGating, QuietStretchesUnderTheRelativeGateAreIgnored) {
  auto mixed = sine(997.0, 0.1, 10.0);          // -23 LUFS
  const auto quiet = sine(997.0, 0.001, 20.0);  // -63 LUFS: above the absolute gate
  mixed.insert(mixed.end(), quiet.begin(), quiet.end());
  // Ungated, the mean power would read about -27.8 LUFS.
  EXPECT_NEAR(lufs(mixed), -23.01, 0.2);
}

TEST(SoundLoudnessMeterGating, SoundsShorterThanABlockStillRead) {
  EXPECT_NEAR(lufs(sine(997.0, 0.1, 0.2)), -23.01, 0.2);
}

TEST(SoundLoudnessMeterGating, SilenceReadsMinusInfinity) {
  EXPECT_TRUE(std::isinf(lufs(std::vector<double>(44100, 0.0))));
  EXPECT_TRUE(std::isinf(lufs({})));
}

}  // namespace
