// Sound that nothing hears: its playings keep time on the game clock.
#include <gtest/gtest.h>

#include "platform/silent/silent_sound.hpp"

namespace qwel {
namespace {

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

TEST(SilentSoundTest, APlayingMadeAgainStartsAfreshWhileTheOneStillHeldKeepsItsPlace) {
  // The game replays the fill sound as `handle = sound->play()`: the last
  // playing, stopped, is still held while the next is asked for, and the
  // playings nobody holds any more are made again.
  Clock clock;
  SilentSound sound(clock, {{"riempimento", 3000}});
  auto instance = sound.makeInstance("riempimento");
  std::shared_ptr<Playback> fill = instance->play(0, 0);
  for (int pour = 1; pour <= 4; ++pour) {
    clock.setNow(clock.now() + 400 * kMicrosPerMilli);
    fill->stop();
    const double stoppedAt = fill->positionMs();
    EXPECT_DOUBLE_EQ(stoppedAt, 400.0 * pour) << pour;
    std::shared_ptr<Playback> next = instance->play(stoppedAt, 0);
    EXPECT_DOUBLE_EQ(fill->positionMs(), stoppedAt) << "the held one stays stopped";
    fill = next;
    EXPECT_DOUBLE_EQ(fill->positionMs(), stoppedAt) << "the new one starts where it was asked to";
  }
}

}  // namespace
}  // namespace qwel
