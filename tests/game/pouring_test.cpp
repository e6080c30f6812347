// Pouring and judging: the fill curve of each kind, both band ends, presses
// that add up, the hands and the colours.
#include <cmath>

#include "game/fill_curves.hpp"
#include "sim_run.hpp"

namespace qwel {
namespace {

using testing::count;
using testing::SimRun;

// Draws for a two-band potion of the given kind whose first band is [96, 125]:
// bands, y1 (0.2 -> 96), y2, kind, band-1 height (0.17 -> 29), then per press
// the mouth and the colour.
std::vector<double> twoBandPotion(int kind, double y2Draw = 0) {
  return {0.1, 0.2, y2Draw, (kind - 1) / 4.0, 0.17};
}

double quadInOut(double t) { return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t; }

TEST(Pouring, EachKindFillsAlongItsCurve) {
  struct Case {
    int kind;
    double T;  // pressing time, ms
    double level;
  };
  const Case cases[] = {
      {1, 1100, 125},
      {1, 2200, 500},
      {1, 2900, 500},
      {2, 550, 500 * quadInOut(0.25)},
      {2, 1650, 500 * quadInOut(0.75)},
      {3, 1050, 397 * (0.5 * (2 - 0.5))},
      {3, 2000, 397 * (2 / 2.1) * (2 - 2 / 2.1)},
      {3, 2400, 397 * (2 / 2.1) * (2 - 2 / 2.1) + (500 - 397 * (2 / 2.1) * (2 - 2 / 2.1)) * 0.75},
      {3, 2800, 500},
      {4, 750, 62.5},
      {4, 1500, 250},
      {4, 3000, 500},
  };
  for (const Case& c : cases) {
    std::vector<double> draws = twoBandPotion(c.kind);
    draws.insert(draws.end(), {0, 0.5, 0, 0, 0});
    SimRun run(SimRun::withRandom(draws));
    run.script("wait 1200\npress\nwait " + std::to_string(c.T) + "\nrelease");
    EXPECT_NEAR(run.game().level(), c.level, 1e-9) << "kind " << c.kind << " at T = " << c.T;
    EXPECT_DOUBLE_EQ(run.el("pozione.effetto").y(), run.game().level()) << "the surface sits at the level";
  }
}

TEST(Pouring, KindThreeRisesToAbout396ByTwoSecondsThenOnTo500) {
  SimRun run(SimRun::withRandom({0.1, 0.2, 0, 0.5, 0.17, 0, 0.5}));
  run.script("wait 1200\npress\nwait 2000");
  EXPECT_NEAR(run.game().level(), 396.1, 0.05);
  run.script("wait 100");
  EXPECT_LT(run.game().level(), 500);
  EXPECT_GT(run.game().level(), 396.2) << "the later request drives the level from 2 s on";
  run.script("wait 700");
  EXPECT_DOUBLE_EQ(run.game().level(), 500);
}

TEST(Pouring, BothEndsOfABandCount) {
  // Upper end: kind 1 reaches 125, the top of band 1 [96, 125], at 1.1 s.
  {
    SimRun run(SimRun::withRandom({0.1, 0.2, 0, 0, 0.17, 0, 0.5, 0}));
    run.script("wait 1200\npress\nwait 1100\nrelease");
    EXPECT_EQ(run.texts("console").back(), "OK");
  }
  {
    SimRun run(SimRun::withRandom({0.1, 0.2, 0, 0, 0.17, 0, 0.5, 0}));
    run.script("wait 1200\npress\nwait 1100.001\nrelease");
    EXPECT_EQ(count(run.texts("console"), "perso"), 1) << "a microsecond more lies above the band";
  }
  // Lower end: kind 4 stands at 140.625 in band 1 [96, 145] after 1.125 s and
  // at 250, the bottom of band 2 [250, 275], after 1.5 s.
  SimRun run(SimRun::withRandom({0.1, 0.2, 0, 0.75, 0.99, 0, 0.5, 0, 0, 0.5, 0.5, 0.1, 0.5, 0.5}));
  run.script("wait 1200\npress\nwait 1125\nrelease\nwait 200\npress\nwait 375\nrelease");
  EXPECT_EQ(run.texts("console"), (std::vector<std::string>{"nuovo", "DOWN", "UP", "OK", "DOWN", "UP", "OK", "nuovo"}));
  EXPECT_EQ(run.game().punteggio, 1);
}

TEST(Pouring, AShortFirstPressLosesAndTheMissedBandStaysVisible) {
  SimRun run;
  run.script("wait 1200\npress\nwait 20\nrelease");
  EXPECT_EQ(run.texts("console").back(), "perso");
  EXPECT_TRUE(run.el("pozione.livello1").visible());
  EXPECT_EQ(run.state()["state"], "gameover");
}

TEST(Pouring, SeveralPressesGiveTheLevelOfOneLongPressOfTheirSum) {
  // Kind 3, band 1 [135, 184]: 400 ms land inside it.
  const std::vector<double> draws = {0.1, 0.5, 0.5, 0.5, 0.99, 0, 0.5, 0, 0, 0.5, 0.5};
  SimRun split(SimRun::withRandom(draws));
  split.script("wait 1200\npress\nwait 400\nrelease\nwait 3000\npress\nwait 550");
  SimRun whole(SimRun::withRandom(draws));
  whole.script("wait 1200\npress\nwait 950");
  ASSERT_EQ(split.texts("console")[3], "OK");
  EXPECT_DOUBLE_EQ(split.game().level(), whole.game().level());
  EXPECT_DOUBLE_EQ(split.el("pozione.effetto").y(), whole.el("pozione.effetto").y());
}

TEST(Pouring, TheFillSoundPlaysOnFromWhereTheLastReleaseStoppedIt) {
  SimRun run(SimRun::withRandom({0.1, 0.5, 0.5, 0.5, 0.99, 0, 0.5, 0, 0, 0.5, 0.5}));
  run.script("wait 1200\npress\nwait 400.7\nrelease\nwait 1000\npress");
  const auto calls = run.texts("call");
  EXPECT_EQ(count(calls, "sound.play riempimento 0 0"), 1);
  EXPECT_EQ(count(calls, "sound.stop riempimento 400.7"), 1);
  EXPECT_EQ(count(calls, "sound.play riempimento 400 0"), 1) << "the held position is cut to whole ms";
  EXPECT_EQ(run.game()._pausa, 400);
}

TEST(Pouring, TheHandsTakeTurnsAndTheFirstPressShowsOneColourOnFlaskAndLiquid) {
  // One-press potions alternate hands; the flask and the liquid share C.
  SimRun run;
  run.script("wait 1200\npress\nwait 300");
  EXPECT_EQ(run.el("manoDX").pose(), 2);
  EXPECT_DOUBLE_EQ(run.el("manoDX").rotation(), 0);
  EXPECT_EQ(run.el("manoSX").pose(), 1);
  ASSERT_TRUE(run.el("manoDX.colore").tint().has_value());
  EXPECT_EQ(run.el("manoDX.colore").tint(), run.el("pozione.liquido").tint());
  EXPECT_EQ(run.el("pozione.liquido").tint(), run.el("pozione.effetto._mask").tint());
  run.script("release\nwait 1000");
  EXPECT_DOUBLE_EQ(run.el("manoDX").rotation(), 90) << "the hand that poured swings to rest";
  EXPECT_EQ(run.el("manoDX").pose(), 1);
}

TEST(Pouring, OnePressPerPotionAlternatesHandsAndTwoPressesStartEachPotionWithTheSameHand) {
  SimRun one;
  std::vector<std::string> hands;
  for (int i = 0; i < 3; ++i) {
    one.script("wait 1200\npress");
    hands.push_back(one.el("manoDX").pose() == 2 ? "DX" : "SX");
    one.script("release\nagain");
  }
  EXPECT_EQ(hands, (std::vector<std::string>{"DX", "SX", "DX"}));

  // Two-band potions of kind 1 with bands [135, 184] and [350, 399], one
  // press per band: the next potion starts with the same hand.
  SimRun two(SimRun::withRandom({0.1, 0.5, 0.5, 0, 0.99, 0, 0.5, 0.99, 0, 0.5, 0.25,  // potion 1
                                 0,                                                 // the laugh
                                 0.1, 0.5, 0.5, 0, 0.99, 0, 0.5}));                 // potion 2
  hands.clear();
  two.script("wait 1200\npress");
  hands.push_back(two.el("manoDX").pose() == 2 ? "DX" : "SX");
  two.script("wait 1242.5\nrelease\nwin 1\nwait 1200\npress");
  ASSERT_EQ(two.game().punteggio, 1);
  hands.push_back(two.el("manoDX").pose() == 2 ? "DX" : "SX");
  EXPECT_EQ(hands, (std::vector<std::string>{"DX", "DX"}));
}

TEST(Pouring, LaterPressesTintTheFlaskIndependentlyOfTheLiquid) {
  // Kind 3, band 1 [135, 184]; press 1: C = 0x808080-ish from 0.5; press 2:
  // C from 0.25 for the liquid, 0.75 for the flask.
  SimRun run(SimRun::withRandom({0.1, 0.5, 0.5, 0.5, 0.99, 0, 0.5, 0.5, 0, 0.25, 0.75}));
  run.script("wait 1200\npress\nwait 400\nrelease\nwait 500\npress\nwait 300");
  const Color c = static_cast<Color>(static_cast<int>(0.25 * 16777215));
  const Color flask = static_cast<Color>(static_cast<int>(0.75 * 16777215));
  EXPECT_EQ(run.el("pozione.liquido").tint(), c);
  EXPECT_EQ(run.el("pozione.effetto._mask").tint(), c);
  EXPECT_EQ(run.el("manoSX.colore").tint(), flask) << "the second press pours with the other hand";
  EXPECT_EQ(run.el("manoDX.colore").tint(), static_cast<Color>(static_cast<int>(0.5 * 16777215)))
      << "the other flask keeps its colour";
}

}  // namespace
}  // namespace qwel

namespace qwel {
namespace {

// The fill curves' inverse, which the perfect bot aims with: for every kind,
// at levels across each step (kind 3's second step too), the time it gives
// reaches the level and a microsecond earlier does not.
TEST(FillCurveTest, ThePressingTimeForALevelIsTheCurvesInverse) {
  for (int kind = 1; kind <= 4; ++kind)
    for (double L : {1.0, 37.5, 120.0, 250.0, 396.0, 398.5, 450.0, 499.0, 500.0}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", level " + std::to_string(L));
      const double T = pressingTimeAt(kind, L);
      EXPECT_NEAR(fillLevelAt(kind, T), L, 1e-6);
      EXPECT_LT(fillLevelAt(kind, T - 1e-6), L);
    }
  EXPECT_EQ(pressingTimeAt(1, 501), 4);  // never reached
}

}  // namespace
}  // namespace qwel

namespace qwel {
namespace {

// The speed a release carries: the slope of the curve, which for kind 1
// (500 (T / 2.2)^2) is 1000 T / 2.2^2; nothing once the glass is full.
TEST(FillCurveTest, TheFillSpeedIsTheCurvesSlopeAndNoneOnceFull) {
  for (double T : {0.2, 1.0, 2.1})
    EXPECT_NEAR(fillSpeedAt(1, T), 1000 * T / (2.2 * 2.2), 0.05) << T;
  EXPECT_EQ(fillSpeedAt(1, 2.2), 0);
  EXPECT_EQ(fillSpeedAt(3, 3.5), 0);
  // Kind 3 slows as its first step ends and speeds up again as the second takes over.
  EXPECT_GT(fillSpeedAt(3, 2.05), fillSpeedAt(3, 1.99));
  EXPECT_GT(fillSpeedAt(2, 0.0), 0);
}

}  // namespace
}  // namespace qwel
