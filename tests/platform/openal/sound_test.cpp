// The OpenAL sound seam, on OpenAL Soft's null output (it mixes in real time
// and plays to nowhere), and the device opened once the first frame is up.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/openal/al_sound.hpp"
#include "platform/openal/device_later.hpp"
#include "platform/openal/vorbis_file.hpp"
#include "platform/silent/sound_lengths.hpp"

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
    lengths = soundLengthsIn(kSounds);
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

// The music is long, so it is streamed: started near its end it plays on
// into its second pass, and once the passes are over it rests at its end.
// A played-out voice is reused by the next playing.
TEST_F(AlSoundTest, ALongSoundStreamsThroughItsPassesAndVoicesAreReused) {
  const double length = lengths.at("musica");
  ASSERT_GT(length, 6000) << "the test wants a sound long enough to stream";
  auto music = sound->makeInstance("musica");
  auto playing = music->play(length - 300, 1);
  EXPECT_NEAR(playing->positionMs(), length - 300, 30);
  playFor(std::chrono::milliseconds(700));
  const double wrapped = playing->positionMs();
  EXPECT_GT(wrapped, 200);  // past the top of the second pass (generous: a busy machine lags)
  EXPECT_LT(wrapped, 1500);
  playing->stop();
  playFor(std::chrono::milliseconds(100));
  EXPECT_EQ(sound->activeVoices(), 0u);

  auto last = music->play(length - 200, 0);
  playFor(std::chrono::milliseconds(600));
  EXPECT_EQ(last->positionMs(), length);
  EXPECT_EQ(sound->activeVoices(), 0u);

  // Nobody holds those playings any more: the next one reuses a voice.
  const Playback* const earlier[] = {playing.get(), last.get()};
  last.reset();
  playing.reset();
  auto again = music->play(0, 0);
  EXPECT_TRUE(again.get() == earlier[0] || again.get() == earlier[1]);
  EXPECT_NEAR(again->positionMs(), 0, 30);
  EXPECT_EQ(sound->activeVoices(), 1u);
}

// A short sound made is decoded ahead in small steps, between frames; one
// played before that is done is decoded whole at its first playing.
TEST_F(AlSoundTest, ShortSoundsAreDecodedAheadInStepsOrWholeWhenPlayedSooner) {
  auto fill = sound->makeInstance("riempimento");
  EXPECT_TRUE(sound->decodingAhead());
  sound->decodeAhead(std::chrono::microseconds(1));
  EXPECT_TRUE(sound->decodingAhead()) << "4.8 s of sound decoded in one small step";
  int steps = 1;
  for (; sound->decodingAhead() && steps < 10000; ++steps) sound->decodeAhead(std::chrono::microseconds(1));
  EXPECT_FALSE(sound->decodingAhead());
  EXPECT_GT(steps, 5);
  auto playing = fill->play(4000, 0);
  EXPECT_NEAR(playing->positionMs(), 4000, 30);
  playFor(std::chrono::milliseconds(1200));
  EXPECT_EQ(playing->positionMs(), lengths.at("riempimento"));  // decoded to its end

  auto sigh = sound->makeInstance("_sospiro1");
  EXPECT_TRUE(sound->decodingAhead());
  auto early = sigh->play(lengths.at("_sospiro1") - 200, 0);  // before any step
  EXPECT_FALSE(sound->decodingAhead());
  EXPECT_NEAR(early->positionMs(), lengths.at("_sospiro1") - 200, 30);
  playFor(std::chrono::milliseconds(500));
  EXPECT_EQ(early->positionMs(), lengths.at("_sospiro1"));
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

// Samples made elsewhere (the page's sound worker) stand in for a file: the
// sound plays from them, at their length. Nothing given leaves an asset as it
// was, and an asset already made keeps its samples.
TEST_F(AlSoundTest, SamplesGivenInPlaceOfAFilePlayAtTheirLength) {
  std::vector<float> tone(22050);  // 500 ms
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.25f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
  sound->give("sinusoide", 0, tone);
  sound->give("sinusoide", 44100, {});
  EXPECT_THROW(sound->makeInstance("sinusoide"), std::runtime_error) << "no samples should make no sound";
  sound->give("sinusoide", 44100, tone);
  sound->give("sinusoide", 44100, std::span<const float>(tone).first(100));  // kept as first given
  EXPECT_FALSE(sound->decodingAhead());
  auto p = sound->makeInstance("sinusoide")->play(300, 0);
  EXPECT_NEAR(p->positionMs(), 300, 30);
  playFor(std::chrono::milliseconds(500));
  EXPECT_EQ(p->positionMs(), 500);
}

// The lengths the build measured are the sounds' own, as libvorbisfile reads
// them; a lengths file that is missing or damaged is named.
TEST(SoundLengthsTest, TheBakedLengthsAreTheFilesOwnAndABrokenTableIsNamed) {
  const auto lengths = soundLengthsIn(kSounds);
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kSounds)) {
    if (entry.path().extension() != ".ogg") continue;
    SCOPED_TRACE(entry.path().string());
    const VorbisFile file(entry.path());
    ASSERT_TRUE(lengths.contains(entry.path().stem().string()));
    EXPECT_NEAR(lengths.at(entry.path().stem().string()), 1000.0 * static_cast<double>(file.frames()) / file.rate(),
                1e-9);
    ++checked;
  }
  EXPECT_EQ(static_cast<std::size_t>(checked), lengths.size());

  const auto dir = std::filesystem::path(::testing::TempDir()) / "qwel-lengths-test";
  std::filesystem::create_directories(dir);
  for (const char* broken : {"", "not json", "[1, 2]", "{\"musica\": \"long\"}", "{\"musica\": -5}"}) {
    SCOPED_TRACE(broken);
    std::ofstream(dir / "lengths.json", std::ios::trunc) << broken;
    try {
      soundLengthsIn(dir);
      ADD_FAILURE() << "read without complaint";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("lengths.json"), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
  EXPECT_THROW(soundLengthsIn(dir), std::runtime_error);
}

// A device that records what it is asked to play; each playing stands where it began.
class RecordingDevice final : public SoundSystem {
 public:
  struct Play {
    std::string asset;
    double startMs;
    int repeats;
    bool stopped = false;
  };
  class Recorded final : public Playback {
   public:
    Recorded(std::vector<Play>& plays, std::size_t i) : plays_(plays), i_(i) {}
    double positionMs() const override { return plays_[i_].startMs; }
    void stop() override { plays_[i_].stopped = true; }

   private:
    std::vector<Play>& plays_;
    std::size_t i_;
  };
  class Instance final : public SoundInstance {
   public:
    Instance(RecordingDevice& d, std::string asset) : d_(d), asset_(std::move(asset)) {}
    std::shared_ptr<Playback> play(double startMs, int repeats) override {
      d_.plays.push_back({asset_, startMs, repeats});
      return std::make_shared<Recorded>(d_.plays, d_.plays.size() - 1);
    }

   private:
    RecordingDevice& d_;
    std::string asset_;
  };
  std::unique_ptr<SoundInstance> makeInstance(std::string_view asset) override {
    return std::make_unique<Instance>(*this, std::string(asset));
  }
  void setVolume(double v, double) override { volume = v; }
  void setAmbientMode() override { ambient = true; }
  std::vector<Play> plays;
  double volume = -1;
  bool ambient = false;
};

class DeviceLaterTest : public ::testing::Test {
 protected:
  DeviceLater::Opener openerOf(bool available) {
    return [this, available](std::string& why) -> std::unique_ptr<SoundSystem> {
      if (!available) {
        why = "no device here";
        return nullptr;
      }
      auto d = std::make_unique<RecordingDevice>();
      device = d.get();
      return d;
    };
  }
  void at(double ms) { clock.setNow(millisToMicros(ms)); }
  Clock clock;
  RecordingDevice* device = nullptr;
  const std::map<std::string, double, std::less<>> lengths{{"musica", 1000}, {"riempimento", 2000}, {"hit", 300}};
};

TEST_F(DeviceLaterTest, PlayingsUnderWayWhenTheDeviceOpensGoOnHeardFromWhereTheyStand) {
  DeviceLater sound(clock, lengths, openerOf(true));
  sound.setAmbientMode();
  sound.setVolume(0.5, 0);
  auto musica = sound.makeInstance("musica");
  auto fill = sound.makeInstance("riempimento");
  auto hit = sound.makeInstance("hit");
  at(100);
  musica->play(0, 999);  // the handle dropped, as the game drops the music's
  auto pour = fill->play(500, 0);
  auto stopped = fill->play(0, 0);
  auto over = hit->play(0, 0);
  at(400);
  stopped->stop();
  EXPECT_DOUBLE_EQ(stopped->positionMs(), 300);
  EXPECT_DOUBLE_EQ(pour->positionMs(), 800) << "unheard, it follows the clock";
  EXPECT_DOUBLE_EQ(over->positionMs(), 300) << "played out, it rests at its end";

  at(1350);
  std::string why;
  ASSERT_TRUE(sound.open(why));
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->ambient);
  EXPECT_DOUBLE_EQ(device->volume, 0.5);
  // The music is 1250 ms in: 250 ms into its second pass, 998 repeats left.
  // The pour is 1250 ms on from 500; the hit is long over.
  ASSERT_EQ(device->plays.size(), 2u);
  EXPECT_EQ(device->plays[0].asset, "musica");
  EXPECT_DOUBLE_EQ(device->plays[0].startMs, 250);
  EXPECT_EQ(device->plays[0].repeats, 998);
  EXPECT_EQ(device->plays[1].asset, "riempimento");
  EXPECT_DOUBLE_EQ(device->plays[1].startMs, 1750);
  EXPECT_EQ(device->plays[1].repeats, 0);
  // The handle the game kept is the device's playing now; a stop reaches it.
  EXPECT_DOUBLE_EQ(pour->positionMs(), 1750);
  pour->stop();
  EXPECT_TRUE(device->plays[1].stopped);
  EXPECT_DOUBLE_EQ(stopped->positionMs(), 300);

  // From now on every playing, of an old instance or a new one, is the device's.
  fill->play(10, 1);
  sound.makeInstance("hit")->play(20, 0);
  ASSERT_EQ(device->plays.size(), 4u);
  EXPECT_EQ(device->plays[2].asset, "riempimento");
  EXPECT_EQ(device->plays[3].asset, "hit");
}

TEST_F(DeviceLaterTest, WithoutADeviceItSaysWhyAndStaysSilentOnTheClock) {
  DeviceLater sound(clock, lengths, openerOf(false));
  EXPECT_THROW(sound.makeInstance("nessuno"), std::runtime_error);
  auto fill = sound.makeInstance("riempimento");
  auto before = fill->play(0, 0);
  at(100);
  std::string why;
  EXPECT_FALSE(sound.open(why));
  EXPECT_EQ(why, "no device here");
  EXPECT_EQ(sound.heard(), nullptr);
  at(600);
  EXPECT_DOUBLE_EQ(before->positionMs(), 600) << "it goes on unheard";
  auto after = fill->play(100, 0);
  at(900);
  EXPECT_DOUBLE_EQ(after->positionMs(), 400);
}

}  // namespace
}  // namespace qwel::al
