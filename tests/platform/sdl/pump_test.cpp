// The SDL pump on a real window (a private Xvfb): SDL events pushed into the
// queue come out as the host's timed input, one finger at a time.
#include "platform/sdl/pump.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "suite_window.hpp"

namespace qwel::sdl {
namespace {

constexpr Point kFree{10, 20};

struct Sink final : PumpSink {
  bool live = true;
  std::vector<InputEvent> inputs;
  std::vector<AppCommand> commands;
  bool takesLiveInput() const override { return live; }
  void input(const InputEvent& e) override { inputs.push_back(e); }
  void command(Micros, AppCommand c) override { commands.push_back(c); }
  std::vector<InputEvent::Kind> kinds() const {
    std::vector<InputEvent::Kind> k;
    for (const InputEvent& e : inputs) k.push_back(e.kind);
    return k;
  }
};

class PumpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { window_ = suiteWindow({400, 600}); }
  void SetUp() override {
    if (window_ == nullptr) GTEST_SKIP() << "no Xvfb to open a window on";
    display_ = std::make_unique<SdlDisplay>(*window_);
    pump_ = std::make_unique<SdlPump>(*window_, *display_, clock_, kFree);
    pump_->start();
    pump_->poll(sink_);  // the window's own first events
    sink_ = {};
  }

  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static void mouse(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    push(e);
  }
  static void key(bool down, SDL_Keycode k) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    push(e);
  }
  static void touch(bool down, SDL_FingerID id) {
    SDL_Event e{};
    e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    e.tfinger.fingerId = id;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.5f;
    push(e);
  }
  static void window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    push(e);
  }

  static Window* window_;
  Clock clock_;
  Sink sink_;
  std::unique_ptr<SdlDisplay> display_;
  std::unique_ptr<SdlPump> pump_;
};
Window* PumpTest::window_ = nullptr;

using K = InputEvent::Kind;

TEST_F(PumpTest, MouseTouchAndSpaceAreOneFingerAtStagePoints) {
  mouse(true, 100, 200);
  touch(true, 7);          // ignored: the mouse holds the finger
  key(true, SDLK_SPACE);   // ignored too
  key(false, SDLK_SPACE);  // not the finger's owner: no release
  mouse(false, 120, 220);
  key(true, SDLK_SPACE);
  key(false, SDLK_SPACE);
  pump_->poll(sink_);
  ASSERT_EQ(sink_.kinds(), (std::vector{K::Press, K::Release, K::Press, K::Release}));
  const StageFit fit = pump_->fit();
  const Point stage = fit.toStage(window_->toDrawable(100, 200));
  ASSERT_TRUE(sink_.inputs[0].point);
  EXPECT_DOUBLE_EQ(sink_.inputs[0].point->x, stage.x);
  EXPECT_DOUBLE_EQ(sink_.inputs[0].point->y, stage.y);
  // Space presses the free point, where no button lies.
  ASSERT_TRUE(sink_.inputs[2].point);
  EXPECT_NEAR(sink_.inputs[2].point->x, kFree.x, 1e-9);
  EXPECT_NEAR(sink_.inputs[2].point->y, kFree.y, 1e-9);
}

TEST_F(PumpTest, LosingTheFocusLiftsAHeldFingerThenDeactivatesOnce) {
  touch(true, 3);
  window(SDL_WINDOWEVENT_FOCUS_LOST);
  window(SDL_WINDOWEVENT_MINIMIZED);  // already inactive
  touch(false, 3);                    // the finger was lifted already
  window(SDL_WINDOWEVENT_RESTORED);
  pump_->poll(sink_);
  EXPECT_EQ(sink_.kinds(), (std::vector{K::Press, K::Release, K::Deactivate, K::Activate}));
  EXPECT_FALSE(sink_.inputs[1].point) << "the lifted finger is released where no button lies";
}

TEST_F(PumpTest, WhileAScriptPlaysOnlyTheReleaseOfAHeldFingerIsPassed) {
  mouse(true, 50, 50);
  pump_->poll(sink_);
  sink_.live = false;
  touch(true, 1);
  window(SDL_WINDOWEVENT_FOCUS_LOST);
  key(true, SDLK_LEFT);
  mouse(false, 50, 50);
  pump_->poll(sink_);
  EXPECT_EQ(sink_.kinds(), (std::vector{K::Press, K::Release}));
}

TEST_F(PumpTest, EventsAreNeverStampedBeforeTheGameClock) {
  clock_.setNow(3600 * kMicrosPerSecond);  // far past any SDL stamp of this run
  mouse(true, 10, 10);
  pump_->poll(sink_);
  clock_.setNow(0);
  const Micros before = pump_->gameNow();
  mouse(false, 10, 10);
  pump_->poll(sink_);
  ASSERT_EQ(sink_.inputs.size(), 2u);
  EXPECT_EQ(sink_.inputs[0].at, 3600 * kMicrosPerSecond);
  EXPECT_GE(sink_.inputs[1].at, before - kMicrosPerMilli);  // SDL's stamp, to its millisecond
  EXPECT_LE(sink_.inputs[1].at, pump_->gameNow());
}

TEST_F(PumpTest, KeysForTheAppAndTheArrowTiltAndQuitEndsTheDraining) {
  key(true, SDLK_ESCAPE);
  key(true, SDLK_m);
  key(true, SDLK_RIGHT);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  mouse(true, 10, 10);  // after the quit: left in the queue
  pump_->poll(sink_);
  EXPECT_EQ(sink_.commands, (std::vector{AppCommand::CloseScreen, AppCommand::ToggleSound, AppCommand::Quit}));
  EXPECT_TRUE(pump_->quitAsked());
  ASSERT_EQ(sink_.kinds(), std::vector{K::Tilt});
  EXPECT_EQ(sink_.inputs[0].number, 1.0);
}

TEST_F(PumpTest, WaitForReturnsAtItsTimeoutWithoutAnEventAndAtOnceWithOne) {
  const Micros start = pump_->gameNow();
  pump_->waitFor(30 * kMicrosPerMilli, sink_);
  EXPECT_GE(pump_->gameNow() - start, 29 * kMicrosPerMilli);
  EXPECT_TRUE(sink_.inputs.empty());
  mouse(true, 10, 10);
  const Micros pushed = pump_->gameNow();
  pump_->waitFor(10 * kMicrosPerSecond, sink_);
  EXPECT_LT(pump_->gameNow() - pushed, kMicrosPerSecond);
  EXPECT_EQ(sink_.kinds(), std::vector{K::Press});
}

}  // namespace
}  // namespace qwel::sdl
