// The tween facility's rules: start values, pause/resume, take-over, stopping,
// tints, and completions at their instants.
#include <gtest/gtest.h>

#include "runtime_fixture.hpp"

namespace qwel {
namespace {

using testing::ms;
using testing::RuntimeTest;

using TweenTest = RuntimeTest;

// Requests tweens, advances the clock to chosen instants and reads the element's properties or the
// log. Requests give durations and delays in seconds, while at() and the log work in milliseconds.
// A completion runs while the clock advances and sees its own instant as now, even when a single
// at() jumps far past it. Most tests use the linear ease, so that expected values can be worked
// out by hand. The later tests cover probing ahead with valueAt, and several writers on one field.
TEST_F(TweenTest, ValuesFollowTheEaseAndTheDefaultIsQuadraticEaseOut) {
  rt.tweens().to(*box, Prop::X, 100, 1.0);  // no ease named
  rt.tweens().to(*box, Prop::Y, 100, 1.0, Ease::QuadIn);
  at(250);
  // A quarter of the way, quadratic ease-out gives 1 - 0.75 * 0.75 = 0.4375 and ease-in gives 0.25
  // * 0.25 = 0.0625.
  EXPECT_DOUBLE_EQ(box->x(), 43.75);
  EXPECT_DOUBLE_EQ(box->y(), 6.25);
  at(1000);
  EXPECT_DOUBLE_EQ(box->x(), 100);
  EXPECT_DOUBLE_EQ(box->y(), 100);
}

TEST_F(TweenTest, StartValuesAreTakenWhenTheDelayEnds) {
  rt.tweens().to(*box, Prop::X, 100, 1.0, Ease::Linear, 1.0);
  at(500);
  box->setX(50);  // moved during the delay: the tween starts from here
  at(1500);
  // Half of the duration has run since the delay ended at 1000, so x is halfway from 50 to 100. A
  // start value taken at the request would give 50 here.
  EXPECT_DOUBLE_EQ(box->x(), 75);
}

TEST_F(TweenTest, FromToSetsItsStartValuesWhenItBeginsNotBefore) {
  box->setX(7);
  rt.tweens().request({.element = box, .to = {{Prop::X, 320}}, .from = {{Prop::X, 920}}, .duration = 0.6,
                       .ease = Ease::Linear, .delay = 0.6});
  at(599);
  EXPECT_DOUBLE_EQ(box->x(), 7);
  at(600);
  EXPECT_DOUBLE_EQ(box->x(), 920);
  at(900);
  // 300 of the 600 ms have run: 920 - 600 / 2 = 620.
  EXPECT_DOUBLE_EQ(box->x(), 620);
}

TEST_F(TweenTest, PauseAndResumeHoldElapsedTimeDelayIncluded) {
  struct Case {
    const char* name;
    double pauseAt;   // ms
    double pauseFor;  // ms
    double doneAt;    // ms: delay 500 + duration 1000 + the pause
  };
  const Case cases[] = {
      {"paused during the delay", 200, 3000, 4500},
      {"paused while running", 1000, 700, 2200},
      {"paused at the instant it begins", 500, 100, 1600},
  };
  for (const Case& c : cases) {
    // Every case gets its own runtime, because the instants in the table count from a clock at
    // zero.
    Runtime r;
    Element e("e");
    // No instant is negative here, so -1 means that the completion has not run.
    Micros done = -1;
    r.tweens().to(e, Prop::X, 100, 1.0, Ease::Linear, 0.5, [&] { done = r.now(); });
    r.advanceTo(testing::ms(c.pauseAt));
    const double held = e.x();
    r.tweens().pauseAll();
    r.advanceTo(testing::ms(c.pauseAt + c.pauseFor));
    EXPECT_DOUBLE_EQ(e.x(), held) << c.name << ": a paused tween changes nothing";
    EXPECT_EQ(done, -1) << c.name << ": a paused tween does not complete";
    EXPECT_EQ(r.tweens().counts().paused, 1) << c.name;
    r.tweens().resumeAll();
    // Goes a second past the expected end, so a late completion would still be recorded, but with
    // the wrong instant.
    r.advanceTo(testing::ms(c.doneAt + 1000));
    EXPECT_EQ(done, testing::ms(c.doneAt)) << c.name;
    EXPECT_DOUBLE_EQ(e.x(), 100) << c.name;
  }
}

TEST_F(TweenTest, ResumeWithNothingPausedChangesNothing) {
  rt.tweens().to(*box, Prop::X, 100, 1.0, Ease::Linear, 0, note("done"));
  at(300);
  rt.tweens().resumeAll();
  at(600);
  rt.tweens().resumeAll();
  at(2000);
  // Both calls of resumeAll came in mid-run. Had either shifted or restarted the tween, the end
  // would not be at 1000, and a second entry would show a completion run twice.
  EXPECT_EQ(log, std::vector<std::string>{"1000.0 done"});
}

TEST_F(TweenTest, TweensRequestedAfterAPauseRun) {
  rt.tweens().to(*box, Prop::X, 100, 1.0);
  // Pausing acts on the tweens that exist at this moment; it is no lasting state that later
  // requests fall into.
  rt.tweens().pauseAll();
  rt.tweens().to(*box, Prop::Y, 100, 1.0, Ease::Linear, 0, note("later one done"));
  at(1000);
  EXPECT_DOUBLE_EQ(box->x(), 0);
  EXPECT_DOUBLE_EQ(box->y(), 100);
  EXPECT_EQ(log, std::vector<std::string>{"1000.0 later one done"});
}

TEST_F(TweenTest, ATweenNotHeldByPauseRunsThroughPauseAll) {
  rt.tweens().to(*box, Prop::X, 100, 1.0, Ease::Linear);
  rt.tweens().request({.element = box, .to = {{Prop::Y, 100}}, .duration = 1.0, .ease = Ease::Linear,
                       .onComplete = note("free one done"), .heldByPause = false});
  at(500);
  rt.tweens().pauseAll();
  at(1000);
  EXPECT_DOUBLE_EQ(box->x(), 50) << "held";
  EXPECT_DOUBLE_EQ(box->y(), 100) << "not held";
  EXPECT_EQ(log, std::vector<std::string>{"1000.0 free one done"});
  // The free tween is complete and gone, so the held one is all that counts as paused.
  EXPECT_EQ(rt.tweens().counts().paused, 1);
}

TEST_F(TweenTest, TakeOverIsPerPropertyFromTheMomentTheLaterTweenBegins) {
  rt.tweens().request({.element = box, .to = {{Prop::X, 100}, {Prop::Y, 100}}, .duration = 2.0,
                       .ease = Ease::Linear, .onComplete = note("first done")});
  rt.tweens().to(*box, Prop::X, 0, 1.0, Ease::Linear, 1.0, note("second done"));
  at(1000);
  EXPECT_DOUBLE_EQ(box->x(), 50);  // the later tween has only just begun, from 50
  at(1500);
  // The later tween is halfway from 50 to 0, while y, still with the earlier one, has run 1500 of
  // 2000 ms.
  EXPECT_DOUBLE_EQ(box->x(), 25);
  EXPECT_DOUBLE_EQ(box->y(), 75);  // the earlier tween's other property goes on
  at(2000);
  EXPECT_DOUBLE_EQ(box->x(), 0);  // the earlier tween's end no longer touches x
  EXPECT_DOUBLE_EQ(box->y(), 100);
  // Losing x does not cancel the first tween: it still completes. Both end at 2000, and the
  // completions run in the order of the requests.
  EXPECT_EQ(log, (std::vector<std::string>{"2000.0 first done", "2000.0 second done"}));
}

TEST_F(TweenTest, ALaterTweenStartsFromTheValueTheEarlierOneReachedAtThatInstant) {
  // Two requests of one press: the second takes over at 2 s from where the first stands.
  rt.tweens().to(*box, Prop::X, 397, 2.1, Ease::QuadOut);
  rt.tweens().to(*box, Prop::X, 500, 0.8, kDefaultEase, 2.0);
  at(2000);
  EXPECT_NEAR(box->x(), 397 * applyEase(Ease::QuadOut, 2.0 / 2.1), 1e-9);
  // The same value as a number: 1 - (0.1 / 2.1)² is about 0.9977, and 397 times that is about
  // 396.1.
  EXPECT_NEAR(box->x(), 396.1, 0.05);
  at(2100);
  EXPECT_LT(box->x(), 500);
  at(2800);
  EXPECT_DOUBLE_EQ(box->x(), 500);
}

TEST_F(TweenTest, StoppingAnElementsTweensRunsNoCompletionAndLeavesChildren) {
  rt.tweens().to(*box, Prop::X, 100, 1.0, Ease::Linear, 0, note("running"));
  rt.tweens().to(*box, Prop::Y, 100, 1.0, Ease::Linear, 0.5, note("waiting"));
  rt.tweens().to(*box, Prop::Alpha, 0, 1.0, Ease::Linear, 0, note("paused"));
  // Pausing and resuming first shows that tweens which were once held are still found by the stop.
  // The child's tween is requested only afterwards.
  rt.tweens().pauseAll();
  rt.tweens().resumeAll();
  rt.tweens().to(*inner, Prop::X, 10, 1.0, Ease::Linear, 0, note("child"));
  at(400);
  // At 400 the x tween is running and the y tween still waits out its 500 ms delay, so the stop
  // has to catch both kinds.
  rt.tweens().stopTweensOf(*box);
  EXPECT_DOUBLE_EQ(box->x(), 40);  // keeps its present values
  EXPECT_FALSE(rt.tweens().isTweened(*box, true));
  at(3000);
  EXPECT_DOUBLE_EQ(box->x(), 40);
  // The y tween was dropped during its delay and so never wrote a value.
  EXPECT_DOUBLE_EQ(box->y(), 0);
  EXPECT_EQ(log, std::vector<std::string>{"1000.0 child"});
}

TEST_F(TweenTest, StoppingAPausedTweenDropsIt) {
  rt.tweens().to(*box, Prop::X, 100, 1.0, Ease::Linear, 0, note("done"));
  at(500);
  rt.tweens().pauseAll();
  rt.tweens().stopTweensOf(*box);
  // Nothing is left to resume: a stopped tween must not come back through the set of paused ones.
  rt.tweens().resumeAll();
  at(3000);
  EXPECT_DOUBLE_EQ(box->x(), 50);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(rt.tweens().counts().active + rt.tweens().counts().paused, 0);
}

TEST_F(TweenTest, ZeroSecondTintWithoutDelayShowsBeforeTheRequestReturns) {
  rt.tweens().tint(*box, 0x112233, 0);
  // Read without advancing the clock, since the tint has to be in place as soon as the request
  // returns.
  EXPECT_EQ(box->tint(), Color{0x112233});
  rt.tweens().tint(*box, 0xABCDEF, 0);
  EXPECT_EQ(box->tint(), Color{0xABCDEF}) << "of two such tints in a row the later one shows";
  rt.tweens().tint(*box, 0x000000, 0, kDefaultEase, 0.1);
  EXPECT_EQ(box->tint(), Color{0xABCDEF}) << "a delayed one waits";
  at(100);
  EXPECT_EQ(box->tint(), Color{0x000000});
}

// A zero-second tween ends as it is requested; paused before the event loop
// ran its completion, the completion waits for the resume (nothing is due
// meanwhile) and then runs once.
TEST_F(TweenTest, ACompletionDueWhenPausedWaitsForTheResumeAndRunsOnce) {
  rt.tweens().to(*box, Prop::X, 100, 1.0, Ease::Linear);
  at(100);
  rt.tweens().to(*inner, Prop::Alpha, 0, 0, kDefaultEase, 0, note("faded"));
  EXPECT_DOUBLE_EQ(inner->alpha(), 0);
  rt.tweens().pauseAll();
  ASSERT_EQ(rt.nextEventTime(), Runtime::kNever) << "a paused completion is not due";
  at(500);
  EXPECT_TRUE(log.empty());
  rt.tweens().resumeAll();
  EXPECT_EQ(rt.nextEventTime(), ms(500));
  // The clock already stands at 500. Advancing to the same instant still runs what is due there.
  at(500);
  EXPECT_EQ(log, std::vector<std::string>{"500.0 faded"});
  EXPECT_EQ(rt.nextEventTime(), ms(1400)) << "the move's end: 100 ms ran before the pause";
  at(1400);
  EXPECT_DOUBLE_EQ(box->x(), 100);
  EXPECT_EQ(rt.nextEventTime(), Runtime::kNever);
}

TEST_F(TweenTest, TintMovesEachChannelFromWhiteWhenUntinted) {
  EXPECT_FALSE(box->tint().has_value());
  rt.tweens().tint(*box, 0x000000, 1.0, Ease::Linear);
  at(500);
  // Each channel goes from 255 to 0. Halfway is 127.5, which rounds up to 128, or 0x80.
  EXPECT_EQ(box->tint(), Color{0x808080});
  at(1000);
  EXPECT_EQ(box->tint(), Color{0x000000});
}

TEST_F(TweenTest, IsTweenedCountsPausedTweensOnlyWhenAsked) {
  EXPECT_FALSE(rt.tweens().isTweened(*box, true));
  rt.tweens().to(*box, Prop::Rotation, 30, 0.3, kDefaultEase, 1.0);
  EXPECT_TRUE(rt.tweens().isTweened(*box, false)) << "waiting out its delay is under way";
  rt.tweens().pauseAll();
  EXPECT_FALSE(rt.tweens().isTweened(*box, false));
  EXPECT_TRUE(rt.tweens().isTweened(*box, true));
  EXPECT_FALSE(rt.tweens().isTweened(*inner, true));
  rt.tweens().resumeAll();
  // The pause and the resume both came at 0 and cost no time, so the end stays at 1000 of delay
  // plus 300 of duration.
  at(1300);
  EXPECT_FALSE(rt.tweens().isTweened(*box, true)) << "a completed tween is gone";
}

TEST_F(TweenTest, HeightScalesTheElementAndMirroringIsKept) {
  box->setScaleY(-1);
  rt.tweens().to(*box, Prop::Height, 25, 1.0, Ease::Linear);
  at(500);
  EXPECT_DOUBLE_EQ(box->height(), 37.5);
  // The natural height is 50, so a height of 37.5 is a scale of 0.75. The sign comes from the
  // mirroring set before the tween.
  EXPECT_DOUBLE_EQ(box->scaleY(), -0.75);
  // With a height of 0 the scale has no size left, so the mirroring has to outlast it for the next
  // call to give -100 / 50 = -2.
  box->setHeight(0);
  box->setHeight(100);
  EXPECT_DOUBLE_EQ(box->scaleY(), -2) << "a height of 0 does not lose the mirroring";
}

TEST_F(TweenTest, ACompletionMayChainTheNextTweenWithoutLosingTime) {
  // Both are declared before either is filled, because each one's completion calls the other. They
  // are captured by reference and so must outlive the advance below.
  std::function<void()> breatheIn, breatheOut;
  breatheIn = [&] { rt.tweens().to(*box, Prop::Y, box->y() - 10, 6.0, Ease::QuintIn, 0, [&] { breatheOut(); }); };
  breatheOut = [&] {
    log.push_back(sim(rt.now()) + " out");
    rt.tweens().to(*box, Prop::Y, box->y() + 10, 6.0, Ease::QuintOut, 2.0, [&] { breatheIn(); });
  };
  breatheIn();
  at(28000);
  // In runs from 0 to 6000. Out waits 2000 and runs until 14000, then in runs until 20000 and out
  // until 28000. A single advance covers all four, so each chained tween has to count from the end
  // of the one before it, not from the advance's target.
  EXPECT_EQ(log, (std::vector<std::string>{"6000.0 out", "20000.0 out"}));
  EXPECT_DOUBLE_EQ(box->y(), 0);
}

TEST_F(TweenTest, AProbedValueIsWhatAdvancingLeavesThere) {
  // Two identical worlds: one is probed ahead, the other advanced.
  struct World {
    Runtime rt;
    Element e{"e"};
    // Both worlds make the same requests in the same order and stop at the same instant, so any
    // later difference comes from probing instead of advancing.
    World() {
      e.setNaturalBounds({0, 0, 20, 40});
      e.setScaleY(-1);
      rt.tweens().to(e, Prop::Height, 7.3, 1.7, Ease::QuadInOut);
      rt.tweens().tint(e, 0x20A0F0, 1.3, Ease::Linear);
      rt.tweens().to(e, Prop::X, 100, 2.0, Ease::QuintOut);
      rt.tweens().to(e, Prop::X, -40, 0.9, Ease::Linear, 0.25);  // takes x over at 250 ms
      rt.tweens().to(e, Prop::Alpha, 0, 3.0);
      rt.tweens().to(e, Prop::Rotation, 33, 1.1, Ease::ElasticInOut, 0.1);
      rt.advanceTo(testing::ms(400));  // the first event after this is the take-over's end at 1150 ms
    }
  };
  World probed, advanced;
  // These instants all lie before the first end at 1150, up to which a probe can answer.
  for (double at : {400.0, 401.0, 777.7, 1099.0}) {
    advanced.rt.advanceTo(testing::ms(at));
    // No tween drives y; its probe has to give the value it simply keeps.
    for (Prop p : {Prop::Height, Prop::Tint, Prop::X, Prop::Alpha, Prop::Rotation, Prop::Y}) {
      const std::optional<double> v = probed.rt.valueAt(probed.e, p, testing::ms(at));
      ASSERT_TRUE(v.has_value()) << propName(p) << " at " << at;
      EXPECT_EQ(*v, advanced.e.get(p)) << propName(p) << " at " << at << ": to the last bit";
    }
  }
  EXPECT_EQ(probed.rt.now(), testing::ms(400)) << "probing runs nothing";
  // Rotation itself runs until 1200, but the x tween ends at 1150. The end of any tween, even one
  // on another property, rules out an answer from that instant on.
  EXPECT_FALSE(probed.rt.valueAt(probed.e, Prop::Rotation, testing::ms(1150))) << "an end comes first";
  EXPECT_FALSE(probed.rt.valueAt(probed.e, Prop::X, testing::ms(300))) << "not in the past";
}

TEST_F(TweenTest, NoValueIsProbedWhereTwoTweensDriveOneField) {
  rt.tweens().to(*box, Prop::Height, 10, 1.0);
  rt.tweens().to(*box, Prop::ScaleY, 3, 1.0);
  // Height and scaleY both write the element's vertical scale, so the value of either depends on
  // the other tween. X is untouched by this and can still be probed.
  EXPECT_FALSE(rt.valueAt(*box, Prop::Height, testing::ms(500)));
  EXPECT_FALSE(rt.valueAt(*box, Prop::ScaleY, testing::ms(500)));
  EXPECT_TRUE(rt.valueAt(*box, Prop::X, testing::ms(500)));
}

TEST_F(TweenTest, AValueAHandlerSetsOnADrivenPropertyGivesWayToTheTweenAtThatInstant) {
  rt.tweens().to(*box, Prop::X, 100, 1.0, Ease::Linear);
  rt.timers().after(500, [&] { box->setX(-7); });
  // This completion and the timer both fall on 500, so x is overwritten from two kinds of handler
  // at the instant that is then read.
  rt.tweens().to(*inner, Prop::Y, 5, 0.5, Ease::Linear, 0, [&] { box->setX(-9); });
  at(500);
  EXPECT_DOUBLE_EQ(box->x(), 50);
}

// Two tweens driving one field (height and scaleY) write at every step in
// request order, whichever of them ends there.
TEST_F(TweenTest, TweensOnOneFieldWriteInRequestOrderAtEveryStep) {
  struct Case {
    const char* what;
    bool heightFirst;
    double scaleYAt500;
  };
  // At 500 the height tween stands at 30, a scale of 30 / 50 = 0.6, and the scaleY tween reaches
  // 3. The one requested later writes last and wins, although only the scaleY tween ends there.
  for (const Case& c : {Case{"height requested first", true, 3.0}, Case{"scaleY requested first", false, 0.6}}) {
    SCOPED_TRACE(c.what);
    Runtime r;
    Element e("e");
    e.setNaturalBounds({0, 0, 100, 50});
    auto height = [&] { r.tweens().to(e, Prop::Height, 10, 1.0, Ease::Linear); };
    auto scale = [&] { r.tweens().to(e, Prop::ScaleY, 3, 0.5, Ease::Linear); };
    if (c.heightFirst) {
      height();
      scale();
    } else {
      scale();
      height();
    }
    r.advanceTo(millisToMicros(250));
    r.advanceTo(millisToMicros(500));  // nothing read in between
    EXPECT_DOUBLE_EQ(e.scaleY(), c.scaleYAt500);
    r.advanceTo(millisToMicros(750));
    // With the scaleY tween over, height alone drives the field in both cases: 50 - 0.75 * 40 =
    // 20.
    EXPECT_DOUBLE_EQ(e.height(), 20);
  }
}

// A tween paused or stopped keeps the value of the last step, read or not.
TEST_F(TweenTest, PausingOrStoppingKeepsTheValueOfTheLastStepUnread) {
  rt.tweens().to(*box, Prop::X, 100, 1.0, Ease::Linear);
  at(300);
  rt.tweens().pauseAll();
  rt.tweens().to(*inner, Prop::X, 100, 1.0, Ease::Linear);  // requested after the pause: it runs
  at(600);                                                   // unread since it began
  rt.tweens().stopTweensOf(*inner);
  EXPECT_DOUBLE_EQ(box->x(), 30);  // held where the step of its pause left it
  rt.tweens().resumeAll();
  at(900);
  EXPECT_DOUBLE_EQ(box->x(), 60);    // 300 ms before the pause, 300 after
  EXPECT_DOUBLE_EQ(inner->x(), 30);  // where the step at 600 left it
}

}  // namespace
}  // namespace qwel
