// The OpenAL sound seam, on OpenAL Soft's null output (it mixes in real time
// and plays to nowhere), and the silent stand-in on the game clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/openal/al_sound.hpp"
#include "platform/openal/silent_sound.hpp"
#include "platform/sim/sound_lengths.hpp"

namespace qwel::al {
namespace {

const std::filesystem::path kSounds = QWEL_TEST_ASSET_DIR "/sounds";

class AlSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::string why;
    sound = AlSoundSystem::open(clock, kSounds, why);
    unsetenv("ALSOFT_DRIVERS");
    if (!sound) GTEST_SKIP() << "OpenAL Soft's null output is not available: " << why;
    lengths = sim::soundLengthsIn(kSounds);
  }
  // Waits in small steps, keeping the voices serviced as the frame loop does.
  void playFor(std::chrono::milliseconds d) {
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) {
      sound->update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  Clock clock;
  std::unique_ptr<AlSoundSystem> sound;
  std::map<std::string, double, std::less<>> lengths;
};

TEST_F(AlSoundTest, ThePositionIsTheSourcesAndAStopHoldsItWhileTheSoundFadesOut) {
  auto fill = sound->makeInstance("riempimento")->play(500, 0);
  EXPECT_NEAR(fill->positionMs(), 500, 30);
  playFor(std::chrono::milliseconds(300));
  const double moved = fill->positionMs();
  EXPECT_GT(moved, 650);  // it plays on in real time (generous bounds: a busy machine lags)
  EXPECT_LT(moved, 1300);
  fill->stop();
  const double held = fill->positionMs();
  EXPECT_GE(held, moved);
  // Heard, it fades out for a few frames rather than cutting off with a click.
  EXPECT_EQ(sound->activeVoices(), 1u);
  playFor(std::chrono::milliseconds(100));
  EXPECT_EQ(fill->positionMs(), held);
  EXPECT_EQ(sound->activeVoices(), 0u);
}

TEST_F(AlSoundTest, RepeatsPlayOnThroughThePassesAndAPlayedOutVoiceIsReclaimed) {
  const double length = lengths.at("_baffi");
  ASSERT_LT(length, 1500) << "the test wants a short sound";
  auto twice = sound->makeInstance("_baffi")->play(0, 1);
  auto once = sound->makeInstance("_baffi")->play(0, 0);
  EXPECT_EQ(sound->activeVoices(), 2u);
  playFor(std::chrono::milliseconds(static_cast<int>(length * 1.4)));
  // The second pass is under way: its position has wrapped into the sound.
  EXPECT_EQ(sound->activeVoices(), 1u);
  EXPECT_LT(twice->positionMs(), length * 0.7);
  EXPECT_EQ(once->positionMs(), length);  // a played-out sound rests at its end
  playFor(std::chrono::milliseconds(static_cast<int>(length * 1.0) + 200));
  EXPECT_EQ(sound->activeVoices(), 0u);
  EXPECT_EQ(twice->positionMs(), length);
}

TEST_F(AlSoundTest, ManySoundsAtOnceAndAnUnknownAssetIsNamed) {
  std::vector<std::shared_ptr<Playback>> all;
  auto laugh = sound->makeInstance("_risata1");
  for (int i = 0; i < 40; ++i) all.push_back(laugh->play(0, 0));
  EXPECT_LE(sound->activeVoices(), 32u);  // the pool's size; the rest play unheard
  for (auto& p : all) EXPECT_GE(p->positionMs(), 0);
  try {
    sound->makeInstance("fanfara");
    ADD_FAILURE() << "made an instance of a sound that does not exist";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("fanfara"), std::string::npos);
  }
}

TEST(SilentSoundTest, PlayingsFollowTheGameClockAndAStopHoldsThePosition) {
  Clock clock;
  SilentSound sound(clock, {{"riempimento", 3000}});
  auto fill = sound.makeInstance("riempimento")->play(500, 0);
  clock.setNow(1200 * kMicrosPerMilli);
  EXPECT_DOUBLE_EQ(fill->positionMs(), 1700);
  fill->stop();
  clock.setNow(2000 * kMicrosPerMilli);
  EXPECT_DOUBLE_EQ(fill->positionMs(), 1700);
  EXPECT_THROW(sound.makeInstance("fanfara"), std::runtime_error);
}

}  // namespace
}  // namespace qwel::al
