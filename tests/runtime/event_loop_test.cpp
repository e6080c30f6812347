// Exact time: timers, intervals and completions at their own instants, ties in
// one order, and the same outcome however the clock is stepped.
#include <gtest/gtest.h>

#include "runtime_fixture.hpp"

namespace qwel {
namespace {

using testing::ms;
using testing::RuntimeTest;

using EventLoopTest = RuntimeTest;

// The period counts from start, not from creation: made at 0 and started at 1000, the timer first
// ticks at 5000. The tick at 13000 shows that an event due exactly at the time advanced to is
// still run.
TEST_F(EventLoopTest, RepeatingTimerTicksEveryPeriodFromItsStart) {
  const TimerId t = rt.timers().makeRepeating(4000, note("tick"));
  at(1000);
  rt.timers().start(t);
  at(13000);
  EXPECT_EQ(log, (std::vector<std::string>{"5000.0 tick", "9000.0 tick", "13000.0 tick"}));
}

TEST_F(EventLoopTest, IntervalsFireOnceAndCanBeCancelled) {
  const TimerId kept = rt.timers().after(1200, note("kept"));
  const TimerId dropped = rt.timers().after(1200, note("dropped"));
  at(500);
  rt.timers().cancel(dropped);
  EXPECT_TRUE(rt.timers().pending(kept));
  EXPECT_FALSE(rt.timers().pending(dropped));
  at(5000);
  EXPECT_EQ(log, std::vector<std::string>{"1200.0 kept"});
  EXPECT_FALSE(rt.timers().pending(kept));
  rt.timers().cancel(kept);  // cancelling what has run is harmless
}

// What fires next follows every start, stop and cancel, made between steps
// or by a handler while timers fire.
TEST_F(EventLoopTest, StartingStoppingAndCancellingChangeWhatFiresNext) {
  // Made but not started, so it takes no part in what comes next until start is called below.
  const TimerId slow = rt.timers().makeRepeating(1000, note("slow"));
  const TimerId later = rt.timers().after(1500, note("later"));
  at(100);  // by now the next instant, 1500, has been looked at
  rt.timers().start(slow);  // due at 1100, before it
  // An answer kept from before the start would still be 1500, and the tick at 1100 would then come
  // too late.
  EXPECT_EQ(rt.nextEventTime(), ms(1100));
  // Delays count from the present, so at 100 this falls due at 1200. It removes both the one-shot
  // at 1500 and the tick due at 2100, and leaves only its own addition at 1300.
  rt.timers().after(1100, [&] {  // at 1200
    log.push_back(sim(rt.now()) + " handler");
    rt.timers().cancel(later);
    rt.timers().stop(slow);
    rt.timers().after(100, note("added"));
  });
  at(5000);
  EXPECT_EQ(log, (std::vector<std::string>{"1100.0 slow", "1200.0 handler", "1300.0 added"}));
  EXPECT_EQ(rt.nextEventTime(), Runtime::kNever);
}

TEST_F(EventLoopTest, PausingTweensDoesNotHoldTimers) {
  rt.timers().after(1200, note("interval"));
  // Tween times are in seconds and timer times in milliseconds: this one would end at 1000 ms,
  // well before the 2000 advanced to, if the pause did not hold it.
  rt.tweens().to(*box, Prop::X, 1, 1.0, Ease::Linear, 0, note("tween"));
  rt.tweens().pauseAll();
  at(2000);
  EXPECT_EQ(log, std::vector<std::string>{"1200.0 interval"});
}

// Timers and tweens are requested in alternation, so the expected order can't come from the order
// of the calls alone. Tween 1 reaches 1000 ms through a 0.5 s delay and 0.5 s of movement.
TEST_F(EventLoopTest, TiesRunCompletionsInRequestOrderThenTimersInCreationOrderThenTheInput) {
  rt.input().onStagePress(note("input"));
  rt.timers().after(1000, note("timer A"));
  rt.tweens().to(*box, Prop::X, 1, 0.5, Ease::Linear, 0.5, note("tween 1"));
  rt.timers().after(1000, note("timer B"));
  rt.tweens().to(*inner, Prop::X, 1, 1.0, Ease::Linear, 0, note("tween 2"));
  at(1000);
  rt.input().pointerDown({-100, -100});
  EXPECT_EQ(log, (std::vector<std::string>{"1000.0 tween 1", "1000.0 tween 2", "1000.0 timer A", "1000.0 timer B",
                                           "1000.0 input"}));
}

// Both pieces of work are created while the timer at 100 is being handled, and the same advance
// must run them. The completion comes before the zero interval, as with any other tie.
TEST_F(EventLoopTest, WorkScheduledForTheSameInstantRunsAtThatInstant) {
  rt.timers().after(100, [&] {
    log.push_back(sim(rt.now()) + " timer");
    rt.tweens().to(*box, Prop::X, 5, 0, Ease::Linear, 0, note("instant tween"));
    rt.timers().after(0, note("zero interval"));
  });
  at(100);
  EXPECT_EQ(log, (std::vector<std::string>{"100.0 timer", "100.0 instant tween", "100.0 zero interval"}));
  EXPECT_DOUBLE_EQ(box->x(), 5);
}

TEST_F(EventLoopTest, TheClockDoesNotGoBack) {
  at(100);
  EXPECT_THROW(at(99), std::logic_error);
}

// A small world with chained tweens, pauses from a timer, a one-shot reset
// and a repeating tick: its log and end state must not depend on the steps.
struct World {
  // The handlers capture this and the tweens refer to the elements, so a World must stay where it
  // was built. The elements a and b are owned by root.
  Runtime rt;
  Element root{"GameScene"};
  Element* a;
  Element* b;
  std::vector<std::string> log;
  World() {
    a = &root.addChild(std::make_unique<Element>("a"));
    b = &root.addChild(std::make_unique<Element>("b"));
    step();
    // Each tick switches between pausing and resuming. The rotation tween is started after that,
    // so a pause made in the same tick doesn't catch it. Its target builds on the present angle,
    // so an error in timing would add up from tick to tick.
    const TimerId tick = rt.timers().makeRepeating(700, [this] {
      log.push_back(std::to_string(rt.now()) + " tick x=" + std::to_string(a->x()));
      if (rt.tweens().counts().paused > 0)
        rt.tweens().resumeAll();
      else
        rt.tweens().pauseAll();
      rt.tweens().to(*b, Prop::Rotation, b->rotation() + 15, 0.33, Ease::ElasticInOut);
    });
    rt.timers().start(tick);
    // 1234.5 ms lies between two of the 1 ms steps. The log holds the time seen by the handler, so
    // a timer run at the end of its step, at 1235, would show up as a difference.
    rt.timers().after(1234.5, [this] { log.push_back(std::to_string(rt.now()) + " once"); });
  }
  // Each link lasts 0.1 s of delay and 0.45 s of movement and asks for the next one from its own
  // completion. If completions ran at the end of a step and not at their own instant, the chain
  // would slip further behind with larger steps.
  void step() {
    rt.tweens().to(*a, Prop::X, a->x() + 10, 0.45, Ease::QuintIn, 0.1, [this] {
      log.push_back(std::to_string(rt.now()) + " step");
      step();
    });
  }
  std::string state() const {
    return std::to_string(a->x()) + "/" + std::to_string(b->rotation()) + "/" +
           std::to_string(rt.tweens().counts().active) + "/" + std::to_string(rt.tweens().counts().paused);
  }
};

TEST(FrameRateIndependence, OneStepSmallStepsAndUnevenStepsGiveTheSameRun) {
  const Micros end = ms(9000);
  World one, small, uneven;
  one.rt.advanceTo(end);
  for (Micros t = 0; t <= end; t += ms(1)) small.rt.advanceTo(t);
  // Steps from a single microsecond to 101 ms, so that some advances contain no event and others
  // may contain several.
  const Micros steps[] = {ms(16.667), ms(33.3), ms(7), ms(0.001), ms(101)};
  for (Micros t = 0, i = 0; t < end; ++i) {
    // Cut off at end, so that all three worlds stop at the same instant and their states can be
    // compared.
    t = std::min(end, t + steps[i % 5]);
    uneven.rt.advanceTo(t);
  }
  // Keeps the comparisons from passing on empty or nearly empty logs; the ticks alone give 12
  // entries in 9 s.
  ASSERT_GT(one.log.size(), 20u);
  EXPECT_EQ(one.log, small.log);
  EXPECT_EQ(one.log, uneven.log);
  EXPECT_EQ(one.state(), small.state());
  EXPECT_EQ(one.state(), uneven.state());
}

}  // namespace
}  // namespace qwel
