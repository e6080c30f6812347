// GameHost driven directly, as a front end drives it: inputs dispatched at
// their own instants between frames at the front end's own rate.
#include <gtest/gtest.h>

#include <sstream>

#include "app/host/event_log.hpp"
#include "app/host/game_host.hpp"
#include "session/state_dump.hpp"
#include "session/headless_session.hpp"
#include "session/timeline.hpp"
#include "game/scene_contract.hpp"
#include "platform/sim/sim_devices.hpp"
#include "platform/silent/silent_sound.hpp"
#include "platform/sim/sim_store.hpp"
#include "platform/silent/sound_lengths.hpp"
#include "runtime/seeded_random.hpp"
#include "seams/null_devices.hpp"
#include "seams/null_services.hpp"

namespace qwel {
namespace {

// A picture loader whose loads end when the test says.
class ManualPictures final : public PictureLoader {
 public:
  void load(std::string_view path, std::function<void(const Picture&)> done) override {
    pending.push_back({std::string(path), std::move(done)});
  }
  void finish() {
    Picture p = Picture::blank(2, 2);
    p.source = pending.front().first;
    auto done = std::move(pending.front().second);
    pending.erase(pending.begin());
    done(p);
  }
  std::vector<std::pair<std::string, std::function<void(const Picture&)>>> pending;
};

// A Play Games client that signs in when the test says.
class ManualPlayGames final : public NullPlayGames {
 public:
  void onSignedIn(std::function<void()> h) override { signedIn = std::move(h); }
  std::function<void()> signedIn;
};

// The sim's doubles and null seams around a host that the test drives.
struct DirectHost {
  explicit DirectHost(std::uint64_t seed, PictureLoader* loader = nullptr, PlayGamesClient* pg = nullptr,
                      bool scriptedPictures = true)
      : log(rt.clock(), out, false),
        console(log),
        sound(rt.clock(), soundLengthsIn(QWEL_TEST_ASSET_DIR "/sounds")),
        random(seed),
        scene(loadSceneFile(QWEL_TEST_ASSET_DIR "/scene.json")) {
    checkSceneContract(*scene.root, gameSceneContract(), "scene");
    const HostSeams seams{sound,  stores, loader ? *loader : pictures, accelerometer, display,   console,
                          random, ads,    gameCenter,                 pg ? *pg : playGames, share};
    host = std::make_unique<GameHost>(rt, *scene.root, seams, HostOptions{&log, scriptedPictures});
    host->onRecord = [this](const InputEvent& e) { recorded.push_back(formatMillis(e.at) + " " + commandText(commandOf(e))); };
  }

  Runtime rt;
  std::ostringstream out;
  EventLog log;
  LogConsole console;
  sim::SimDisplay display{{640, 960}};
  NullAccelerometer accelerometer;
  NullPictureLoader pictures;
  sim::SimStoreOpener stores{std::nullopt, [](const std::string&) {}};
  SilentSound sound;
  SeededRandom random;
  NullAdClient ads;
  NullGameCenter gameCenter{true};
  NullPlayGames playGames;
  NullShareSheet share{true};
  LoadedScene scene;
  std::unique_ptr<GameHost> host;
  std::vector<std::string> recorded;
};

HeadlessConfig config(std::uint64_t seed) {
  HeadlessConfig c;
  c.assets = QWEL_TEST_ASSET_DIR;
  c.seed = seed;
  return c;
}

std::string simOutput(const std::string& script, std::uint64_t seed) {
  std::ostringstream out, err;
  HeadlessSession session(config(seed), out, err);
  session.start();
  for (const Command& c : parseScript(script, "test").commands) session.run(c);
  return out.str();
}

TEST(GameHostTest, AFrontEndAtAnyFrameRateHearsWhatQwelSimHears) {
  const std::string script =
      "wait 250\npg signin\npicture loaded\ntilt 0.4\nwin 2\ndump\ntilt -0.2\nmiss\nwait 900\n"
      "click cmdShare\nwait 30\nshare done\ndeactivate\nwait 400\nactivate\nagain\nwin 1\nwait 333.5\ndump\n";
  const std::string expected = simOutput(script, 7);
  const std::vector<TimedStep> timeline = timelineOf(parseScript(script, "test"), config(7), "test");
  ASSERT_NE(expected.find(" console: Generic share completed."), std::string::npos) << expected;
  // 30 fps, 144 fps, and frames at odd steps: the same lines each time.
  for (const Micros period : {Micros{33333}, Micros{6944}, Micros{51234}}) {
    DirectHost d(7);
    d.host->start();
    std::size_t next = 0;
    for (Micros t = 0; next < timeline.size(); t += period) {
      for (; next < timeline.size() && timeline[next].at <= t; ++next) {
        const TimedStep& step = timeline[next];
        if (step.input)
          d.host->dispatch(*step.input);
        else {
          d.host->frame(step.at);
          d.log.state(stateJson(d.host->game(), d.rt));
        }
      }
      d.host->frame(t);
    }
    EXPECT_EQ(d.out.str(), expected) << "frames every " << period << " µs";
  }
}

// A replay holds only primitive inputs, two of them at one instant when a
// tap is as short as `miss` makes it. Played back, each input must find the
// game as the script's command left it: what the first set due at that
// instant runs before the second, as it does when a frame comes between.
TEST(GameHostTest, InputsAtOneInstantActAsTheCommandThatMadeThem) {
  const std::string script = "win 2\nmiss\ndump\nagain\nwin 1\nmiss\ndump\n";
  const std::vector<TimedStep> timeline = timelineOf(parseScript(script, "test"), config(5), "test");
  std::string primitive;
  Micros at = 0;
  for (const TimedStep& step : timeline) {
    if (step.at > at) primitive += "wait " + formatMillis(step.at - at) + "\n";
    at = step.at;
    primitive += step.input ? commandText(commandOf(*step.input)) + "\n" : "dump\n";
  }
  ASSERT_NE(primitive.find("press\nrelease\n"), std::string::npos) << primitive;
  EXPECT_EQ(simOutput(primitive, 5), simOutput(script, 5)) << primitive;
}

TEST(GameHostTest, EveryInputAndAnswerIsRecordedOnceAtItsInstantAsItsCommand) {
  ManualPictures pictures;
  ManualPlayGames pg;
  DirectHost d(3, &pictures, &pg, /*scriptedPictures=*/false);
  d.host->start();
  using K = InputEvent::Kind;
  // The client's own answers, at the instants they come.
  d.host->frame(400000);
  ASSERT_EQ(pictures.pending.size(), 1u);
  pictures.finish();
  d.host->frame(800000);
  pg.signedIn();
  // Pointers at stage points are recorded by what they hit.
  InputEvent press{1300000, K::Press};
  press.point = GameHost::kFreePoint;
  d.host->dispatch(press);
  InputEvent release{1400000, K::Release};
  release.point = GameHost::kFreePoint;
  d.host->dispatch(release);
  // The pour was far too short: the game is over, and a press and release
  // on the new-game button are recorded on it.
  d.host->frame(5000000);
  ASSERT_TRUE(d.rt.input().listensToClick(d.host->game().cmdNuovo));
  InputEvent again{5000000, K::Press};
  again.point = Input::centreOf(d.host->game().cmdNuovo);
  d.host->dispatch(again);
  again.kind = K::Release;
  d.host->dispatch(again);
  EXPECT_EQ(d.recorded, (std::vector<std::string>{"400 picture loaded", "800 pg signin", "1300 press", "1400 release",
                                                  "5000 press cmdNuovo", "5000 release cmdNuovo"}));
  EXPECT_EQ(d.host->game().bitmp.source, "/img.png") << "the loaded picture reached the game";
  EXPECT_EQ(d.host->game().bitmp.width, 2);
}

TEST(GameHostTest, AScriptedRunHoldsTheLoadersPictureUntilTheScriptSaysItLoaded) {
  ManualPictures pictures;
  DirectHost d(3, &pictures);
  d.host->start();
  pictures.finish();
  EXPECT_TRUE(d.host->game().bitmp.isBlank()) << "held";
  EXPECT_TRUE(d.recorded.empty());
  d.host->dispatch({500000, InputEvent::Kind::PictureLoaded});
  EXPECT_EQ(d.host->game().bitmp.width, 2) << "the loader's own picture, not a stand-in";
  EXPECT_EQ(d.recorded, (std::vector<std::string>{"500 picture loaded"}));
}

TEST(GameHostTest, AnEventNamingNoElementIsRefused) {
  DirectHost d(3);
  d.host->start();
  InputEvent e{0, InputEvent::Kind::Click};
  e.target = "nowhere";
  EXPECT_THROW(d.host->dispatch(e), UnknownElement);
  EXPECT_TRUE(d.recorded.empty());
}

}  // namespace
}  // namespace qwel
