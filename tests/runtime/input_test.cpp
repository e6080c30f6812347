// Stage and element input: listeners on and off, clicks, and a finger that was
// already down when the stage began to listen.
#include <gtest/gtest.h>

#include "runtime_fixture.hpp"

namespace qwel {
namespace {

using testing::RuntimeTest;

// Drives the runtime's input with pointerDown and pointerUp calls and compares what the listeners
// left in the log. The constructor moves box away from the origin, so that one fixed point lies on
// it and another well off it. The log keeps the order in which listeners ran. No test here
// advances the clock, so the entries all begin with "0.0".
class InputTest : public RuntimeTest {
 protected:
  InputTest() {
    box->setX(100);
    box->setY(100);  // box covers (100..200, 100..150) on the stage
  }
  Input& in() { return rt.input(); }
  const Point onBox{150, 120};
  const Point offBox{400, 400};
};

TEST_F(InputTest, StageListenersHearOnlyWhileSwitchedOn) {
  in().onStagePress(note("press"));
  in().onStageRelease(note("release"));
  in().pointerDown(offBox);
  in().pointerUp(offBox);
  in().offStagePress();
  in().offStageRelease();
  in().pointerDown(offBox);
  in().pointerUp(offBox);
  EXPECT_EQ(log, (std::vector<std::string>{"0.0 press", "0.0 release"}));
}

TEST_F(InputTest, AFingerAlreadyDownWhenPressesAreSwitchedOnMakesNoPressAndItsReleaseIsNotHeard) {
  in().pointerDown(offBox);
  in().onStagePress(note("press"));
  in().onStageRelease(note("release"));
  in().pointerUp(offBox);
  EXPECT_TRUE(log.empty());
  // A new touch after the finger was lifted is heard in full: the skipped one leaves nothing
  // behind.
  in().pointerDown(offBox);
  in().pointerUp(offBox);
  EXPECT_EQ(log, (std::vector<std::string>{"0.0 press", "0.0 release"}));
}

TEST_F(InputTest, NoSecondPressWhileTheFingerIsDown) {
  in().onStagePress(note("press"));
  in().pointerDown(offBox);
  in().pointerDown(offBox);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(InputTest, ClicksNeedPressAndReleaseOnTheElementAndReachTheStageToo) {
  in().onClick(*box, note("click"));
  in().onStagePress(note("stage press"));
  in().pointerDown(onBox);
  in().pointerUp(onBox);
  in().pointerDown(onBox);
  in().pointerUp(offBox);  // slid off: no click
  in().pointerDown(offBox);
  in().pointerUp(onBox);  // pressed elsewhere: no click
  // Three downs give three stage presses, but only the first up gives a click. The stage hears its
  // press at the down, so it stands before the click.
  EXPECT_EQ(log, (std::vector<std::string>{"0.0 stage press", "0.0 click", "0.0 stage press", "0.0 stage press"}));
}

TEST_F(InputTest, ElementPressListenersActOnTouchDown) {
  in().onPress(*box, note("pressed"));
  in().pointerDown(onBox);
  EXPECT_EQ(log, std::vector<std::string>{"0.0 pressed"});
}

TEST_F(InputTest, HiddenOrSwitchedOffElementsTakeNothing) {
  in().onClick(*box, note("click"));
  box->setVisible(false);
  in().pointerDown(onBox);
  in().pointerUp(onBox);
  box->setVisible(true);
  // From here the box is visible again, so only the missing listener can explain the silence.
  in().offClick(*box);
  in().pointerDown(onBox);
  in().pointerUp(onBox);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(in().listensToClick(*box));
}

TEST_F(InputTest, HitTestingFollowsTheTransformAndTheCentreIsOnTheElement) {
  // Turning by 90 takes a local (x, y) to (-y, x). The local centre (50, 25) so lands at (100 -
  // 25, 100 + 50) = (75, 150).
  box->setRotation(90);  // now covers (50..100, 100..200)
  EXPECT_TRUE(Input::hits(*box, {75, 150}));
  EXPECT_FALSE(Input::hits(*box, onBox));
  const Point c = Input::centreOf(*box);
  EXPECT_NEAR(c.x, 75, 1e-9);
  EXPECT_NEAR(c.y, 150, 1e-9);
}

TEST_F(InputTest, AModalElementTakesEveryPressAndTheStageHearsNothing) {
  in().onStagePress(note("stage press"));
  in().onStageRelease(note("stage release"));
  in().onClick(*box, note("box under the screen"));
  in().onClick(*inner, note("close"));  // inner lies inside box at (100..110, 100..110)
  in().setModal(inner);
  // On box but outside inner: the modal element swallows the touch, though box has a click
  // listener of its own.
  in().pointerDown({150, 120});
  in().pointerUp({150, 120});
  in().pointerDown({105, 105});
  in().pointerUp({105, 105});
  EXPECT_EQ(log, std::vector<std::string>{"0.0 close"});
  // Clearing the modal element is enough for the stage listeners to hear again; they were never
  // removed.
  in().setModal(nullptr);
  in().pointerDown(offBox);
  in().pointerUp(offBox);
  EXPECT_EQ(log, (std::vector<std::string>{"0.0 close", "0.0 stage press", "0.0 stage release"}));
}

}  // namespace
}  // namespace qwel
