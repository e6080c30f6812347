// The baked sounds: each exists under its asset name, decodes at 44.1 kHz,
// lasts as long as its use needs, is audible without clipping and starts and
// ends without a click; the music's loop seam is as smooth as the rest of it;
// the effects share one loudness above the music's; and each carries through
// a phone's small speaker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "band_energy.hpp"
#include "loop_seam.hpp"
#include "loudness.hpp"
#include "ogg_decode.hpp"

namespace {

using qwel_test::DecodedSound;

const std::filesystem::path kSoundsDir{QWEL_SOUNDS_DIR};

struct SoundSpec {
  const char* name;
  double minMs;
  double maxMs;
  bool loop;
};

// Names the case in failure messages instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const SoundSpec& sound, std::ostream* os) { *os << sound.name; }

// Lengths by use: the music loops for the whole game; the pour is resumed
// from where it stopped at each press, so it must outlast a long hold; the
// twitch is a blip; laughs and sighs are short reactions.
constexpr SoundSpec kSounds[] = {
    {"musica", 20000, 40000, true},     {"riempimento", 4000, 6000, false},
    {"_baffi", 200, 500, false},        {"_risata1", 1000, 2500, false},
    {"_risata2", 1000, 2500, false},    {"_risata3", 1000, 2500, false},
    {"_risata4", 1000, 2500, false},    {"_risata5", 1000, 2500, false},
    {"_sospiro1", 800, 2000, false},    {"_sospiro2", 800, 2000, false},
    {"_sospiro3", 800, 2000, false},    {"_sospiro4", 800, 2000, false},
    {"_sospiro5", 800, 2000, false},
    // Not one of the game's own sounds: the feedback layer's chime for a
    // completed potion, a blip like the twitch.
    {"hit", 100, 400, false},
};

std::filesystem::path pathOf(const std::string& name) { return kSoundsDir / (name + ".ogg"); }

// Decodes each file once for the whole run.
const DecodedSound& decoded(const std::string& name) {
  static std::map<std::string, DecodedSound> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    DecodedSound sound;
    const std::string error = qwel_test::decodeOggVorbis(pathOf(name), sound);
    if (!error.empty()) ADD_FAILURE() << error;
    it = cache.emplace(name, std::move(sound)).first;
  }
  return it->second;
}

double peak(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double p = 0.0;
  for (std::size_t i = from; i < to; ++i) p = std::max(p, std::abs(static_cast<double>(x[i])));
  return p;
}

std::size_t samplesIn(const DecodedSound& s, double ms) {
  return static_cast<std::size_t>(ms * s.rate / 1000.0);
}

class SoundFile : public testing::TestWithParam<SoundSpec> {
 protected:
  const DecodedSound& sound() const { return decoded(GetParam().name); }
};

TEST_P(SoundFile, DecodesAsVorbisAt44100Hz) {
  ASSERT_TRUE(std::filesystem::is_regular_file(pathOf(GetParam().name)))
      << pathOf(GetParam().name) << " is missing";
  const DecodedSound& s = sound();
  ASSERT_GT(s.frames(), 0u);
  EXPECT_EQ(s.rate, 44100);
  EXPECT_TRUE(s.channels == 1 || s.channels == 2) << s.channels << " channels";
}

TEST_P(SoundFile, LengthSuitsItsUse) {
  const double ms = sound().milliseconds();
  EXPECT_GE(ms, GetParam().minMs);
  EXPECT_LE(ms, GetParam().maxMs);
}

TEST_P(SoundFile, IsAudibleAndNeverClips) {
  const DecodedSound& s = sound();
  ASSERT_GT(s.frames(), 0u);
  for (const auto& channel : s.samples) {
    EXPECT_GT(qwel_test::rmsOf(channel, 0, channel.size()), 0.01) << "RMS under -40 dBFS: nearly silent";
    // Mastered with peaks under -1.5 dBFS; -0.5 dBFS leaves room for the
    // codec's overshoot but not for clipping.
    EXPECT_LT(peak(channel, 0, channel.size()), 0.944);
  }
}

// An effect must fade in and out: a waveform that starts or stops at full
// level clicks through the speaker.
class SoundEffect : public SoundFile {};

TEST_P(SoundEffect, StartsAndEndsQuietly) {
  const DecodedSound& s = sound();
  ASSERT_GT(s.frames(), 0u);
  const std::size_t edge = samplesIn(s, 1.0);
  for (const auto& channel : s.samples) {
    const std::size_t n = channel.size();
    EXPECT_LT(std::abs(channel.front()), 0.01);
    EXPECT_LT(std::abs(channel.back()), 0.01);
    EXPECT_LT(peak(channel, 0, edge), 0.05) << "first millisecond too loud";
    EXPECT_LT(peak(channel, n - edge, n), 0.05) << "last millisecond too loud";
  }
}

// Played with a repeat count, the music's last sample is followed by its first.
TEST(SoundLoop, MusicSeamIsSmooth) {
  const DecodedSound& s = decoded("musica");
  ASSERT_GT(s.frames(), 1000u);
  for (const auto& x : s.samples) qwel_test::expectSmoothSeam(x, samplesIn(s, 100.0));
}

std::string nameOf(const testing::TestParamInfo<SoundSpec>& sound) {
  return std::string(sound.param.name);
}

std::vector<SoundSpec> effects() {
  std::vector<SoundSpec> list;
  for (const SoundSpec& sound : kSounds) {
    if (!sound.loop) list.push_back(sound);
  }
  return list;
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundFile, testing::ValuesIn(kSounds), nameOf);
INSTANTIATE_TEST_SUITE_P(Sound, SoundEffect, testing::ValuesIn(effects()), nameOf);

double lufsOf(const std::string& name) {
  const DecodedSound& s = decoded(name);
  return loudness::integratedLufs(s.spans(), s.rate);
}

// Each effect within 3 LU of the effects' median: nothing jumps out,
// nothing is lost. The music sits under every effect by at least 4 LU, so a
// laugh or a sigh carries over the tune, but no more than 8 LU under their
// median, so the tune is still heard.
TEST(SoundSet, LoudnessIsConsistent) {
  const std::vector<SoundSpec> list = effects();
  std::vector<double> levels;
  for (const SoundSpec& sound : list) levels.push_back(lufsOf(sound.name));
  std::vector<double> sorted = levels;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const double music = lufsOf("musica");
  for (std::size_t i = 0; i < levels.size(); ++i) {
    EXPECT_NEAR(levels[i], median, 3.0) << list[i].name;
    EXPECT_GE(levels[i] - music, 4.0) << list[i].name << " does not carry over the music";
  }
  EXPECT_LE(median - music, 8.0) << "the music is lost under the effects";
}

// A phone's speaker reproduces little under a few hundred hertz and is at
// its best between about 1 and 4 kHz. Each sound must put enough of its
// energy where that speaker plays it: voices with breath and presence above
// 3 kHz, the twitch and the chime inside 400 Hz-4 kHz; and the music may keep
// no more than a part of its energy in bass that the speaker drops.
struct BandCheck {
  const char* name;
  double loHz;
  double hiHz;
  double minShare;  // fraction of the sound's energy at least in the band
  double maxShare;  // ... and at most
};

[[maybe_unused]] void PrintTo(const BandCheck& check, std::ostream* os) { *os << check.name; }

constexpr BandCheck kBandChecks[] = {
    {"_risata1", 3000, 22050, 0.02, 1.0},  {"_risata2", 3000, 22050, 0.02, 1.0},
    {"_risata3", 3000, 22050, 0.02, 1.0},  {"_risata4", 3000, 22050, 0.02, 1.0},
    {"_risata5", 3000, 22050, 0.02, 1.0},  {"_sospiro1", 3000, 22050, 0.02, 1.0},
    {"_sospiro2", 3000, 22050, 0.02, 1.0}, {"_sospiro3", 3000, 22050, 0.02, 1.0},
    {"_sospiro4", 3000, 22050, 0.02, 1.0}, {"_sospiro5", 3000, 22050, 0.02, 1.0},
    {"_baffi", 400, 4000, 0.6, 1.0},       {"hit", 400, 4000, 0.6, 1.0},
    {"musica", 0, 300, 0.0, 0.45},
};

class SoundBand : public testing::TestWithParam<BandCheck> {};

TEST_P(SoundBand, CarriesThroughASmallSpeaker) {
  const BandCheck& check = GetParam();
  const DecodedSound& s = decoded(check.name);
  ASSERT_GT(s.frames(), 0u);
  for (const auto& channel : s.samples) {
    const double share = qwel_test::energyShareIn(channel, s.rate, check.loHz, check.hiHz);
    EXPECT_GE(share, check.minShare) << check.loHz << "-" << check.hiHz << " Hz";
    EXPECT_LE(share, check.maxShare) << check.loHz << "-" << check.hiHz << " Hz";
  }
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundBand, testing::ValuesIn(kBandChecks),
                         [](const testing::TestParamInfo<BandCheck>& check) {
                           return std::string(check.param.name);
                         });

// The five laughs (and the five sighs) are different recordings, not one
// file copied: over their common length they differ by about as much as
// they contain.
TEST(SoundSet, VariantsAreDistinct) {
  for (const char* family : {"_risata", "_sospiro"}) {
    for (int a = 1; a <= 5; ++a) {
      for (int b = a + 1; b <= 5; ++b) {
        const auto& x = decoded(family + std::to_string(a)).samples.front();
        const auto& y = decoded(family + std::to_string(b)).samples.front();
        const std::size_t n = std::min(x.size(), y.size());
        ASSERT_GT(n, 0u);
        double diff = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
          const double d = static_cast<double>(x[i]) - y[i];
          diff += d * d;
        }
        const double level = std::max(qwel_test::rmsOf(x, 0, n), qwel_test::rmsOf(y, 0, n));
        EXPECT_GT(std::sqrt(diff / static_cast<double>(n)), 0.5 * level)
            << family << a << " and " << family << b << " are (nearly) the same sound";
      }
    }
  }
}

// Only the named assets live in the folder, so a misspelt file name cannot
// hide beside a missing one.
TEST(SoundSet, FolderHoldsOnlyTheNamedSounds) {
  std::set<std::string> expected;
  for (const SoundSpec& sound : kSounds) expected.insert(std::string(sound.name) + ".ogg");
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(kSoundsDir)) {
    if (entry.path().extension() == ".ogg") found.insert(entry.path().filename().string());
  }
  EXPECT_EQ(found, expected);
}

}  // namespace
