// The web platform's logic that needs no browser: the record's stores on
// the page's storage (which the browser may refuse), the one finger among
// the page's pointers, the page's instants and motion readings as the
// game's, and sounds that arrive after the first frame.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/web/first_finger.hpp"
#include "platform/web/late_sounds.hpp"
#include "platform/web/page_store.hpp"
#include "platform/web/page_time.hpp"

namespace qwel::web {
namespace {

// localStorage as a map, refusing what it is told to.
class FakeStorage final : public PageStorage {
 public:
  Got get(const std::string& key) override {
    ++gets;
    if (refuseReads) return {true, std::nullopt};
    const auto it = entries.find(key);
    return it == entries.end() ? Got{} : Got{false, it->second};
  }
  bool set(const std::string& key, const std::string& value) override {
    ++sets;
    if (refuseWrites) return false;
    entries[key] = value;
    return true;
  }
  std::map<std::string, std::string> entries;
  bool refuseReads = false, refuseWrites = false;
  int gets = 0, sets = 0;
};

TEST(PageStore, OneEntryAKeyWrittenAtEachFlush) {
  FakeStorage storage;
  storage.entries["qwel.kvd/record"] = "12";
  storage.entries["qwel.kvd/broken"] = "12 potions";
  int refusals = 0;
  PageStoreOpener stores(storage, [&] { ++refusals; });
  KeyValueStore& records = stores.open("qwel.kvd");
  EXPECT_EQ(records.read("record"), 12);
  EXPECT_EQ(records.read("broken"), std::nullopt);  // not a number: as if never written
  EXPECT_EQ(records.read("missing"), std::nullopt);

  records.write("record", 13.5);
  EXPECT_EQ(records.read("record"), 13.5);             // seen at once
  EXPECT_EQ(storage.entries["qwel.kvd/record"], "12");  // but stored only at the flush
  records.flush();
  EXPECT_EQ(storage.entries["qwel.kvd/record"], "13.5");
  stores.open("settings.kvd").write("sound", 0);
  stores.open("settings.kvd").flush();
  EXPECT_EQ(storage.entries["settings.kvd/sound"], "0");
  EXPECT_EQ(&stores.open("qwel.kvd"), &records);

  // The next page load reads what this one flushed.
  PageStoreOpener again(storage, nullptr);
  EXPECT_EQ(again.open("qwel.kvd").read("record"), 13.5);
  EXPECT_EQ(refusals, 0);
  EXPECT_FALSE(stores.refused());
}

TEST(PageStore, RefusedStorageKeepsTheRecordInMemoryAndSaysSoOnce) {
  struct Case {
    const char* what;
    bool refuseReads, refuseWrites;
  };
  for (const Case& c : {Case{"writes refused (quota 0)", false, true}, Case{"every call refused (blocked)", true, true}}) {
    SCOPED_TRACE(c.what);
    FakeStorage storage;
    storage.refuseReads = c.refuseReads;
    storage.refuseWrites = c.refuseWrites;
    int refusals = 0;
    PageStoreOpener stores(storage, [&] { ++refusals; });
    KeyValueStore& records = stores.open("qwel.kvd");
    EXPECT_EQ(records.read("record"), std::nullopt);
    records.write("record", 7);
    records.flush();
    records.write("record", 8);
    records.flush();
    stores.open("settings.kvd").write("sound", 1);
    stores.open("settings.kvd").flush();
    EXPECT_EQ(records.read("record"), 8);  // the game goes on with it
    EXPECT_TRUE(stores.refused());
    EXPECT_EQ(refusals, 1);
    EXPECT_LE(storage.sets, 1);  // once refused, the storage is not asked again
  }
}

TEST(FirstFinger, OnlyTheFirstPointerPoursAndOnlyItEndsThePour) {
  FirstFinger f;
  EXPECT_TRUE(f.down(4));                   // the first touch
  EXPECT_FALSE(f.down(9));                  // a second finger: ignored
  EXPECT_FALSE(f.down(FirstFinger::kMouse));
  EXPECT_FALSE(f.up(9));                    // its lift ends nothing
  EXPECT_TRUE(f.isDown());
  EXPECT_TRUE(f.up(4));                     // a lift or a cancel of the first
  EXPECT_FALSE(f.up(4));
  EXPECT_TRUE(f.down(FirstFinger::kMouse));
  EXPECT_TRUE(f.drop());                    // the page was hidden
  EXPECT_FALSE(f.drop());
  EXPECT_FALSE(f.up(FirstFinger::kMouse));
}

TEST(PageTime, PageInstantsOnTheGameClock) {
  EXPECT_EQ(gameMicros(1250.3, 1000.0, 0), 250300);   // 0.1 ms steps kept
  EXPECT_EQ(gameMicros(1000.0004, 1000.0, 0), 0);      // rounded to whole microseconds
  EXPECT_EQ(gameMicros(1000.0006, 1000.0, 0), 1);
  EXPECT_EQ(gameMicros(900.0, 1000.0, 5000), 5000);    // never before the game's present
  EXPECT_EQ(gameMicros(NAN, 1000.0, 42), 42);
}

TEST(PageTime, MotionAsTheLampsTilt) {
  // accelerationIncludingGravity.x is the reaction to gravity: negative
  // when the right edge dips, except on iOS, whose signs are the opposite.
  EXPECT_DOUBLE_EQ(*tiltFromMotion(-9.80665, false), 1.0);
  EXPECT_DOUBLE_EQ(*tiltFromMotion(4.903325, false), -0.5);
  EXPECT_DOUBLE_EQ(*tiltFromMotion(9.80665, true), 1.0);
  EXPECT_EQ(tiltFromMotion(NAN, false), std::nullopt);  // a browser with no sensor sends nulls
}

// The device's sound, recording what it was asked to play.
class HeardSounds final : public SoundSystem {
 public:
  struct Played {
    std::string asset;
    double startMs;
    int repeats;
  };
  class Heard final : public Playback {
   public:
    double positionMs() const override { return 77; }  // the device's own position
    void stop() override { stopped = true; }
    bool stopped = false;
  };
  std::unique_ptr<SoundInstance> makeInstance(std::string_view asset) override {
    struct Instance final : SoundInstance {
      HeardSounds& owner;
      std::string asset;
      Instance(HeardSounds& o, std::string a) : owner(o), asset(std::move(a)) {}
      std::shared_ptr<Playback> play(double startMs, int repeats) override {
        owner.played.push_back({asset, startMs, repeats});
        owner.last = std::make_shared<Heard>();
        return owner.last;
      }
    };
    return std::make_unique<Instance>(*this, std::string(asset));
  }
  void setVolume(double, double) override {}
  void setAmbientMode() override {}
  std::vector<Played> played;
  std::shared_ptr<Heard> last;
};

TEST(LateSounds, APlayingUnderWayIsHeardFromWhereItStandsOnceItsSoundArrives) {
  Clock clock;
  HeardSounds heard;
  LateSounds sounds(clock, heard, {{"musica", 1000}, {"hit", 300}});
  const auto music = sounds.makeInstance("musica")->play(200, 3);  // 4 passes of 1 s, from 200 ms in
  const auto hit = sounds.makeInstance("hit")->play(0, 0);
  clock.setNow(1500 * 1000);
  EXPECT_DOUBLE_EQ(music->positionMs(), 700);  // unheard, on the game clock: 200 + 1500 wraps to 700
  EXPECT_DOUBLE_EQ(hit->positionMs(), 300);    // played out
  sounds.arrived("musica");
  sounds.arrived("hit");
  ASSERT_EQ(heard.played.size(), 1u);  // the hit is over: nothing of it is heard
  EXPECT_EQ(heard.played[0].asset, "musica");
  EXPECT_DOUBLE_EQ(heard.played[0].startMs, 700);
  EXPECT_EQ(heard.played[0].repeats, 2);  // one pass done, two more after this one
  EXPECT_DOUBLE_EQ(music->positionMs(), 77);  // the device's position from here on
  music->stop();
  EXPECT_TRUE(heard.last->stopped);

  // Once there, an asset plays heard at once.
  sounds.makeInstance("hit")->play(50, 0);
  ASSERT_EQ(heard.played.size(), 2u);
  EXPECT_DOUBLE_EQ(heard.played[1].startMs, 50);
  EXPECT_THROW(sounds.makeInstance("nessuno"), std::runtime_error);
}

TEST(LateSounds, APlayingStoppedBeforeItsSoundArrivesStaysStopped) {
  Clock clock;
  HeardSounds heard;
  LateSounds sounds(clock, heard, {{"riempimento", 2000}});
  const auto pour = sounds.makeInstance("riempimento")->play(0, 0);
  clock.setNow(232 * 1000);
  pour->stop();
  clock.setNow(900 * 1000);
  EXPECT_DOUBLE_EQ(pour->positionMs(), 232);  // where the stop left it
  sounds.arrived("riempimento");
  EXPECT_TRUE(heard.played.empty());
}

}  // namespace
}  // namespace qwel::web
