// The doctor's breathing, idle moves and reactions, and the lamp.
#include "../game/sim_run.hpp"

namespace qwel {
namespace {

using testing::count;
using testing::SimRun;

// Start-up draws of a two-band potion of kind 1: bands, y1, y2, kind, height.
const std::vector<double> kStart = {0.1, 0.5, 0.5, 0, 0.5};

// Takes head by value, so the shared kStart stays as it is and each test gets its own copy with
// its draws appended in the order the game will ask for them.
std::vector<double> then(std::vector<double> head, std::initializer_list<double> tail) {
  head.insert(head.end(), tail);
  return head;
}

// Halfway through a breath the easing shows. At 3000 ms the body has gone 0.5^5 = 0.03125 of its
// 10 units. At 11000 ms, 3 s into breathing out, it is already 0.96875 of the way back, so the
// same 0.3125 is left. The head moves 4 units the opposite way on the same curve.
TEST(Doctor, BreathesInSixSecondsHoldsTwoAndBreathesOutInSix) {
  SimRun run;
  Element& corpo = run.el("doc.corpo");
  Element& testa = run.el("doc.testa");
  const double body = corpo.y(), head = testa.y();
  struct Mark {
    double at;
    double body, head;
  };
  // The times must ascend, since each wait is the difference from the mark before. The last mark
  // is a second full breath in, 14000 + 6000, which shows that the cycle starts over with no pause
  // when the lungs are empty.
  const Mark marks[] = {{3000, body - 10 * 0.03125, head + 4 * 0.03125},
                        {6000, body - 10, head + 4},
                        {8000, body - 10, head + 4},
                        {11000, body - 10 * 0.03125, head + 4 * 0.03125},
                        {14000, body, head},
                        {20000, body - 10, head + 4}};
  double now = 0;
  for (const Mark& m : marks) {
    run.script("wait " + std::to_string(m.at - now));
    now = m.at;
    EXPECT_NEAR(corpo.y(), m.body, 1e-9) << "at " << m.at;
    EXPECT_NEAR(testa.y(), m.head, 1e-9) << "at " << m.at;
  }
}

TEST(Doctor, BreathingStandsStillFromAReleaseUntilTheNextPotionArrives) {
  // Kind 1, band 1 [135, 172]: a 1.8 s press overshoots it and loses.
  SimRun run(SimRun::withRandom(kStart));
  Element& corpo = run.el("doc.corpo");
  // The release comes at 1200 + 1800 = 3000 ms, in the middle of breathing in, so the held height
  // is one that any further breathing would change.
  run.script("wait 1200\npress\nwait 1800\nrelease");
  ASSERT_EQ(run.state()["state"], "gameover");
  const double held = corpo.y();
  // The swap to the next potion takes 1200 ms from "again": 1199 stops just short of the arrival,
  // and the 50 ms below carry the run past it.
  run.script("wait 2000\nagain\nwait 1199");
  EXPECT_DOUBLE_EQ(corpo.y(), held) << "still through the game over and the swap";
  run.script("wait 50");
  EXPECT_LT(corpo.y(), held) << "breathing in again once the next potion has arrived";
}

// The reaction draw picks the face and the direction draw the side of the turn: 0.5 still gives
// the positive angle, 0.6 and 0.9 the negative one. Rows with rotation 0 have no side to choose.
// Draws 0.4 and 0.5 land on the same reaction, with a 30 degree turn.
TEST(Doctor, EachLoseReactionShowsItsFace) {
  struct Case {
    double reaction, direction;
    double rotation, rotationX, drop;
    int mouth, eye;
  };
  // The drop goes with mouth and eye pose 1, and pose 2 of both comes without a drop, so a
  // reaction that mixed up two faces would fail on more than one column.
  const Case cases[] = {
      {0.0, 0.5, 15, 0, 1, 1, 1},  {0.0, 0.6, -15, 0, 1, 1, 1}, {0.2, 0, 0, 0, 0, 2, 2},
      {0.4, 0.5, 30, 0, 0, 2, 2},  {0.5, 0.9, -30, 0, 0, 2, 2}, {0.6, 0, 0, 0, 1, 1, 1},
      {0.8, 0, 0, 15, 1, 1, 1},
  };
  for (const Case& c : cases) {
    // press: mouth, colour; lose: sigh, reaction, direction
    SimRun run(SimRun::withRandom(then(kStart, {0, 0.5, 0.4, c.reaction, c.direction})));
    // One second is enough for the reaction's movements to end, so the checks below read resting
    // values and not a point on the way.
    run.script("miss\nwait 1000");
    const std::string name = "reaction draw " + std::to_string(c.reaction);
    EXPECT_NEAR(run.el("doc.testa").rotation(), c.rotation, 1e-9) << name;
    EXPECT_NEAR(run.el("doc.testa").rotationX(), c.rotationX, 1e-9) << name;
    EXPECT_NEAR(run.el("doc.testa.goccia").alpha(), c.drop, 1e-9) << name;
    EXPECT_EQ(run.el("doc.testa.bocca").pose(), c.mouth) << name;
    EXPECT_EQ(run.el("doc.testa.occhio").pose(), c.eye) << name;
    // The sigh draw is 0.4 in every row, so the same sound is expected whatever the reaction, and
    // just once.
    EXPECT_EQ(count(run.texts("call"), "sound.play _sospiro3 0 0"), 1) << name;
    run.script("again\nwait 1000");
    EXPECT_NEAR(run.el("doc.testa").rotation(), 0, 1e-9) << name << ": a new game undoes it";
    EXPECT_NEAR(run.el("doc.testa").rotationX(), 0, 1e-9) << name;
    EXPECT_NEAR(run.el("doc.testa.goccia").alpha(), 0, 1e-9) << name;
    EXPECT_EQ(run.el("doc.testa.occhio").pose(), 1) << name;
  }
}

// The reaction is called directly, without playing a potion to a win, so a second win can be
// placed at any moment relative to the first one's reset.
TEST(Doctor, TheWinReactionLaughsAndTheHeadResetsOnce) {
  SimRun run;
  GameScene& g = run.game();
  Element& testa = run.el("doc.testa");
  Element& occhio = run.el("doc.testa.occhio");
  g.animazioneVinto();
  EXPECT_EQ(run.el("doc.testa.bocca").pose(), 4);
  run.script("wait 700");
  // By 700 ms the eye has reached its laughing place: turned half round and moved from (35, -98)
  // to (40, -105). The end of the test expects it back at that rest.
  EXPECT_DOUBLE_EQ(occhio.rotation(), 180);
  EXPECT_DOUBLE_EQ(occhio.x(), 40);
  EXPECT_DOUBLE_EQ(occhio.y(), -105);
  g.animazioneVinto();  // a second win while the reset is pending
  // The first win's reset was due at 1200 ms. The second win at 700 moves it to 1900, and this
  // wait ends at 1899, so a first reset left alive would already have put the mouth back to pose
  // 1.
  run.script("wait 1199");
  EXPECT_EQ(run.el("doc.testa.bocca").pose(), 4) << "the first reset was cancelled";
  run.script("wait 1");
  EXPECT_EQ(run.el("doc.testa.bocca").pose(), 1) << "one reset, 1200 ms after the later win";
  // Holds both when the stored id has been cleared and when it still names a timer that has run;
  // what matters is that no reset is waiting.
  EXPECT_FALSE(g._resetTesta && run.rt().timers().pending(*g._resetTesta));
  // The mouth changes at the instant of the reset, but the head and eye travel back, so they get
  // 800 ms to arrive.
  run.script("wait 800");
  EXPECT_DOUBLE_EQ(testa.rotationX(), 0);
  EXPECT_DOUBLE_EQ(occhio.rotation(), 0);
  EXPECT_DOUBLE_EQ(occhio.x(), 35);
  EXPECT_DOUBLE_EQ(occhio.y(), -98);
  const auto laughs = run.texts("call");
  // Matches any sound line with this name in it, so the count is one laugh for each of the two
  // calls, whichever laugh was chosen.
  EXPECT_EQ(std::count_if(laughs.begin(), laughs.end(), [](const std::string& l) { return l.find("_risata") != std::string::npos; }), 2);
  EXPECT_EQ(run.output().find("sound.stop _risata"), std::string::npos) << "a laugh never stops another sound";
}

TEST(Doctor, TheHeadResetFinishesThroughAReleaseOnTheNextPotion) {
  // The next potion arrives as the reset begins, 1.2 s after the win; a quick
  // miss there pauses every tween. The head must still come straight and the
  // eye back to rest, and stay so through the game over.
  SimRun run;
  // The miss comes 1 ms after the reset starts, when the head and eye have hardly left the
  // laughing pose. No "again" follows, so a reset held by the pause would still show that pose 3 s
  // later.
  run.script("win 1\nwait 1201\nmiss\nwait 3000");
  ASSERT_EQ(run.state()["state"], "gameover");
  const auto e = run.state()["elements"];
  EXPECT_EQ(e["doc.testa"]["rotationX"], 0);
  EXPECT_EQ(e["doc.testa.occhio"]["rotation"], 0);
  EXPECT_EQ(e["doc.testa.occhio"]["x"], 35);
  EXPECT_EQ(e["doc.testa.occhio"]["y"], -98);
}

// The draws sit on both sides of each limit: 0.3 still blinks and 0.31 does not, 0.25 still
// twitches and 0.26 does not. The other rows draw 0.0, which would bring both, so whatever is
// absent there is held back by the face alone.
TEST(Doctor, IdleTicksBlinkAndTwitchOnlyWhenTheFaceIsStraight) {
  struct Case {
    const char* name;
    double blink, twitch;
    bool eyeDismayed, headTilted, eyeTurned;
    bool blinks, twitches;
  };
  const Case cases[] = {
      {"both", 0.3, 0.25, false, false, false, true, true},
      {"neither", 0.31, 0.26, false, false, false, false, false},
      {"eye pose 2: no blink, still a twitch", 0.0, 0.0, true, false, false, false, true},
      {"head tilted: nothing at all", 0.0, 0.0, false, true, false, false, false},
      {"eye turned: nothing at all", 0.0, 0.0, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SimRun run(SimRun::withRandom(then(kStart, {c.blink, c.twitch})));
    run.script("wait 1100");  // the new game's head turn is over
    // Set by hand after the new game's head turn, which could otherwise overwrite the tilt, and
    // before the first idle tick at 4 s.
    if (c.eyeDismayed) run.el("doc.testa.occhio").showPose(2);
    if (c.headTilted) run.el("doc.testa").setRotationX(15);
    if (c.eyeTurned) run.el("doc.testa.occhio").setRotation(180);
    const double moustache = run.el("doc.testa.baffi").y();
    const double shadow = run.el("doc.testa.ombraBaffi").y();
    // Reaches 4.2 s, 0.2 s after the tick, while the moustache is still raised; a smaller y is
    // higher up.
    run.script("wait 3100");
    EXPECT_EQ(run.el("doc.testa.baffi").y() < moustache, c.twitches) << c.name;
    EXPECT_EQ(count(run.texts("call"), "sound.play _baffi 0 0"), c.twitches ? 1 : 0) << c.name;
    run.script("wait 1000");  // 5.2 s: the blink shuts the eye 1 s after the tick
    EXPECT_EQ(run.el("doc.testa.occhio").scaleY() < 0.01, c.blinks) << c.name;
    run.script("wait 300");
    EXPECT_DOUBLE_EQ(run.el("doc.testa.occhio").scaleY(), 1) << c.name << ": open again";
    EXPECT_DOUBLE_EQ(run.el("doc.testa.baffi").y(), moustache) << c.name << ": the moustache is back";
    EXPECT_DOUBLE_EQ(run.el("doc.testa.ombraBaffi").y(), shadow) << c.name << ": and so is its shadow";
  }
}

// The queued draws must match the order of use: blink and twitch at 4 s, two for the press, sigh
// and reaction at the loss, then blink and twitch at 8 s. One draw more or less on the way would
// shift all the later ones.
TEST(Doctor, AReleaseOpensTheEyeAtOnceAndTheBlinkGoesOnAtTheNextResume) {
  // A blink at the 4 s tick; then the press, the sigh, lose reaction 3 (no
  // head turn) and an 8 s tick that brings nothing.
  SimRun run(SimRun::withRandom(then(kStart, {0.0, 0.9, 0, 0.5, 0, 0.6, 0.9, 0.9})));
  // Pour from 4.9 s and release at 5.1 s, as the blink is shutting the eye.
  run.script("wait 4900\npress\nwait 200\nrelease");
  // The blink began at 5.0 s and is paused at 5.1 s with the eye part shut, so the open eye is set
  // by the release itself and not by the blink running on.
  EXPECT_DOUBLE_EQ(run.el("doc.testa.occhio").scaleY(), 1);
  run.script("wait 3000");
  EXPECT_DOUBLE_EQ(run.el("doc.testa.occhio").scaleY(), 1) << "held while paused";
  // 1200 ms of swap and 50 ms more, so the tweens have been running again for a moment and the lid
  // is on its way down.
  run.script("again\nwait 1250");
  EXPECT_LT(run.el("doc.testa.occhio").scaleY(), 1) << "the held blink goes on once tweens resume";
}

// A full reading of 1 stands for 30 degrees, so 0.5 asks for 15. The -1 arrives 100 ms into that
// sway; had it been kept for later, the lamp would be heading for -30 at the check.
TEST(Lamp, FollowsTheTiltInStepsAndDropsReadingsWhileItMoves) {
  SimRun run;
  Element& luce = run.el("luce");
  const double designed = luce.rotation();
  run.script("wait 10");
  EXPECT_DOUBLE_EQ(luce.rotation(), designed) << "no readings, no sway";
  run.script("tilt 0.5\nwait 100\ntilt -1\nwait 200");
  EXPECT_DOUBLE_EQ(luce.rotation(), 15) << "the reading during the sway was dropped";
  run.script("tilt 1\nwait 300");
  EXPECT_DOUBLE_EQ(luce.rotation(), 30);
}

TEST(Lamp, ASwayHeldByAReleaseDoesNotStopNewReadings) {
  SimRun run;
  run.script("wait 1200\npress\ntilt 1\nwait 100\nrelease");
  const double held = run.el("luce").rotation();
  // These two make sure the release caught the sway midway. With the lamp at 0 or at 30 there
  // would be no held sway, and the last check would prove nothing.
  ASSERT_GT(held, 0);
  ASSERT_LT(held, 30);
  // A sway that is paused must not count as moving, or this reading would be dropped and the lamp
  // would stay at its held angle until the next potion.
  run.script("tilt -0.5\nwait 300");
  EXPECT_DOUBLE_EQ(run.el("luce").rotation(), -15);
}

}  // namespace
}  // namespace qwel
