// The feedback layer watching real games: it changes nothing the game does,
// chimes once per completed potion, and its sound toggle keeps its press and
// its setting to itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "feedback/feedback_layer.hpp"
#include "platform/filestore/memory_store.hpp"
#include "platform/gl/draw_list.hpp"
#include "sim_run.hpp"

namespace qwel::feedback {
namespace {

using qwel::testing::SimRun;

// A game of two potions and a lost one, a new game and one more potion; the
// layer looks after every line, as a front end's loop looks after every frame.
const char* const kGame = "win 1\nwin 1\nmiss\nwait 2500\nagain\nwin 1\nwait 1500\ndump\n";

// The layer's own sound: counts the chimes asked for.
class ChimeCounter final : public SoundSystem {
 public:
  int chimes = 0;
  std::unique_ptr<SoundInstance> makeInstance(std::string_view asset) override {
    if (asset != "hit") throw std::runtime_error("no sound " + std::string(asset));
    return std::make_unique<Instance>(*this);
  }
  void setVolume(double, double) override {}
  void setAmbientMode() override {}

 private:
  struct Still final : Playback {
    double positionMs() const override { return 0; }
    void stop() override {}
  };
  struct Instance final : SoundInstance {
    explicit Instance(ChimeCounter& c) : counter(c) {}
    std::shared_ptr<Playback> play(double, int) override {
      ++counter.chimes;
      return std::make_shared<Still>();
    }
    ChimeCounter& counter;
  };
};

struct Watched {
  SimRun run;
  MemoryStore settings;
  ChimeCounter sound;
  std::vector<bool> applied;
  FeedbackLayer layer{run.session().scene(), sound, settings, [this](bool on) { applied.push_back(on); }};
  gl::DrawList list;

  // Runs each line of the script; the layer watches after every event the
  // host dispatches, as a front end has it do, and draws after every line.
  void play(const std::string& script) {
    run.session().host().observe(layer);
    run.session().host().onStep = [this] { layer.advanced(run.rt().now()); };
    layer.advanced(run.rt().now());
    for (const Command& c : parseScript(script, "test").commands) {
      run.session().run(c);
      list.build(run.session().scene(), Affine{}, gl::DrawSource{});
      layer.drawOn(list, Affine{});
    }
  }
};

TEST(FeedbackLayer, WatchingAGameChangesNothingInItAndChimesOncePerCompletedPotion) {
  SimRun alone;
  alone.script(kGame);
  Watched watched;
  watched.play(kGame);
  EXPECT_EQ(watched.run.lines(), alone.lines()) << "console lines, calls and the final state";
  EXPECT_EQ(watched.sound.chimes, 3);
}

TEST(FeedbackLayer, TheSoundToggleTakesItsPressKeepsItsOwnSettingAndTheGameHearsNothing) {
  Watched w;
  w.play("wait 1300\n");
  ASSERT_EQ(w.applied, std::vector<bool>{true}) << "sound on when nothing is kept";
  const std::string before = w.run.state().dump();
  const auto calls = w.run.lines("call").size();
  const Rect toggle = w.layer.soundToggle();
  EXPECT_FALSE(w.layer.takesPress({320, 480})) << "a press on the stage is the game's";
  EXPECT_TRUE(w.layer.takesPress(toggle.centre()));
  w.layer.released();
  EXPECT_FALSE(w.layer.soundOn());
  EXPECT_EQ(w.applied.back(), false);
  EXPECT_EQ(w.settings.values().at("sound"), 0);
  EXPECT_EQ(w.settings.values().size(), 1u);
  // The game saw no press, stored nothing and is where it was.
  EXPECT_EQ(w.run.lines("call").size(), calls);
  EXPECT_EQ(w.run.state().dump(), before);
  // The next run starts muted from the kept setting; M (toggleSound) turns it back on.
  std::vector<bool> applied;
  FeedbackLayer next(w.run.session().scene(), w.sound, w.settings,
                     [&](bool on) { applied.push_back(on); });
  EXPECT_EQ(applied, std::vector<bool>{false});
  next.toggleSound();
  EXPECT_EQ(applied.back(), true);
  EXPECT_EQ(w.settings.values().at("sound"), 1);
}

TEST(FeedbackLayer, TheToggleSitsInTheTopBarClearOfEveryElementTheGamePlaces) {
  Watched w;
  const Rect toggle = w.layer.soundToggle();
  const auto apart = [&](const Rect& b) {
    return toggle.x >= b.x + b.w || toggle.x + toggle.w <= b.x || toggle.y >= b.y + b.h || toggle.y + toggle.h <= b.y;
  };
  // The lamp's own art (its light falls under everything, the bar included).
  const Element& lamp = *w.run.session().scene().findPath("luce");
  for (const Sprite& s : lamp.sprites()) EXPECT_TRUE(apart(transformBounds(lamp.worldTransform(), s.bounds))) << "lamp";
  // The labels with four digits: the score set from its left end, the best
  // score to its right end, 48-unit bold digits at most 0.7 of that wide.
  const Element& score = *w.run.session().scene().findPath("_top.txtPunteggio");
  const Element& best = *w.run.session().scene().findPath("_top.txtRecord");
  const Point scoreAt = score.worldTransform().apply({0, 0}), bestAt = best.worldTransform().apply({0, 0});
  EXPECT_TRUE(apart({scoreAt.x, scoreAt.y, 4 * 0.7 * 48, 60})) << "score";
  EXPECT_TRUE(apart({bestAt.x - 4 * 0.7 * 48, bestAt.y, 4 * 0.7 * 48, 60})) << "best";
  // The buttons at their game-over places: the leaderboard's (62 wide from x
  // -15) and the share button's (from 590).
  EXPECT_GE(toggle.x, -15 + 62);
  EXPECT_LE(toggle.x + toggle.w, 590);
}

}  // namespace
}  // namespace qwel::feedback
