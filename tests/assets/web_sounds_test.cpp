// The web build's music against the desktop's: the same length to the
// sample (both builds share one table of lengths), mono, the same spectrum
// where a phone's speaker plays, octave by octave, and a seamless loop
// without clipping at its lower quality. The web's effects are not files:
// the page renders them with the synthesiser's own code (the web tests hold
// them to the desktop's samples).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "band_energy.hpp"
#include "loop_seam.hpp"
#include "ogg_decode.hpp"

namespace {

using qwel_test::DecodedSound;

DecodedSound decode(const std::filesystem::path& path) {
  DecodedSound s;
  const std::string error = qwel_test::decodeOggVorbis(path, s);
  EXPECT_TRUE(error.empty()) << path << ": " << error;
  return s;
}

const DecodedSound& webMusic() {
  static const DecodedSound s = decode(std::filesystem::path(QWEL_SOUNDS_DIR) / "musica.ogg");
  return s;
}

// Energy of x between lo and hi Hz, in dB of its whole energy.
double bandDb(const std::vector<float>& x, int rate, double lo, double hi) {
  return 10 * std::log10(std::max(1e-12, qwel_test::energyShareIn(x, rate, lo, hi)));
}

TEST(WebMusic, MatchesTheDesktopsInLengthAndSpectrum) {
  const DecodedSound desktop = decode(std::filesystem::path(QWEL_DESKTOP_SOUNDS_DIR) / "musica.ogg");
  const DecodedSound& web = webMusic();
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

TEST(WebMusic, LoopsSeamlesslyAndNeverClips) {
  const DecodedSound& web = webMusic();
  ASSERT_EQ(web.samples.size(), 1u);
  const std::vector<float>& x = web.samples[0];
  qwel_test::expectSmoothSeam(x, static_cast<std::size_t>(web.rate / 10));
  EXPECT_GT(qwel_test::rmsOf(x, 0, x.size()), 0.01) << "RMS under -40 dBFS: nearly silent";
  double peak = 0;
  for (float v : x) peak = std::max(peak, std::abs(static_cast<double>(v)));
  EXPECT_LT(peak, 0.944) << "clips (the codec's overshoot past -0.5 dBFS)";
}

// The folder ships the music alone: an effect's file left there would be a
// stale copy of what the page makes.
TEST(WebMusic, FolderHoldsTheMusicAlone) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(QWEL_SOUNDS_DIR))
    found.insert(entry.path().filename().string());
  EXPECT_EQ(found, std::set<std::string>{"musica.ogg"});
}

}  // namespace
