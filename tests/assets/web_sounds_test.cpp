// The web build's sounds against the desktop's: the same length to the
// sample (both builds share one table of lengths), mono, and the same
// spectrum where a phone's speaker plays, octave by octave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "band_energy.hpp"
#include "ogg_decode.hpp"

namespace {

using qwel_test::DecodedSound;

DecodedSound decode(const std::filesystem::path& path) {
  DecodedSound s;
  const std::string error = qwel_test::decodeOggVorbis(path, s);
  EXPECT_TRUE(error.empty()) << path << ": " << error;
  return s;
}

// Energy of x between lo and hi Hz, in dB of its whole energy.
double bandDb(const std::vector<float>& x, int rate, double lo, double hi) {
  return 10 * std::log10(std::max(1e-12, qwel_test::energyShareIn(x, rate, lo, hi)));
}

class WebSound : public testing::TestWithParam<const char*> {};

TEST_P(WebSound, MatchesTheDesktopsInLengthAndSpectrum) {
  const std::string name = GetParam();
  const DecodedSound desktop = decode(std::filesystem::path(QWEL_DESKTOP_SOUNDS_DIR) / (name + ".ogg"));
  const DecodedSound web = decode(std::filesystem::path(QWEL_SOUNDS_DIR) / (name + ".ogg"));
  ASSERT_EQ(web.channels, 1);
  ASSERT_EQ(web.rate, desktop.rate);
  ASSERT_EQ(web.frames(), desktop.frames());
  // The desktop's mix as a mono speaker plays it.
  std::vector<float> mid(desktop.frames(), 0.0f);
  for (const auto& channel : desktop.samples)
    for (std::size_t i = 0; i < mid.size(); ++i) mid[i] += channel[i] / static_cast<float>(desktop.channels);
  for (double lo = 250; lo < 8000; lo *= 2) {
    // Only octaves that carry something: a near-empty one has no level to keep.
    if (bandDb(mid, desktop.rate, lo, 2 * lo) < -30) continue;
    EXPECT_NEAR(bandDb(web.samples[0], web.rate, lo, 2 * lo), bandDb(mid, desktop.rate, lo, 2 * lo), 1.5)
        << lo << "-" << 2 * lo << " Hz";
  }
}

INSTANTIATE_TEST_SUITE_P(Sound, WebSound,
                         testing::Values("musica", "riempimento", "_baffi", "_risata1", "_risata2", "_risata3",
                                         "_risata4", "_risata5", "_sospiro1", "_sospiro2", "_sospiro3", "_sospiro4",
                                         "_sospiro5", "hit"));

}  // namespace
