// New games and the swap between potions: what is listened to when, and the
// band layout drawn for each potion.
#include "sim_run.hpp"

namespace qwel {
namespace {

using testing::count;
using testing::SimRun;

TEST(Rounds, PressesDuringTheSwapAreIgnoredEntirely) {
  SimRun run;
  run.script("wait 500\npress\nwait 200\nrelease\nwait 400");
  EXPECT_EQ(count(run.texts("console"), "DOWN"), 0);
  EXPECT_EQ(run.output().find("riempimento"), std::string::npos) << "no fill sound";
  EXPECT_EQ(run.el("manoDX").pose(), 1);
  EXPECT_DOUBLE_EQ(run.el("_tutorial").alpha(), 1) << "no tutorial fade";
  EXPECT_EQ(run.state()["state"], "arriving");
  run.script("wait 100\npress\nwait 100\nrelease");
  EXPECT_EQ(count(run.texts("console"), "DOWN"), 1) << "the first press after 1.2 s pours";
}

TEST(Rounds, AFingerDownBeforeThePotionArrivesNeitherPoursNorIsJudged) {
  SimRun run;
  run.script("wait 1000\npress\nwait 500\nrelease\nwait 100");
  EXPECT_EQ(count(run.texts("console"), "DOWN"), 0);
  EXPECT_EQ(count(run.texts("console"), "UP"), 0);
  EXPECT_EQ(run.state()["state"], "ready");
  run.script("press");
  EXPECT_EQ(run.state()["state"], "pouring");
}

TEST(Rounds, BandLayoutsFollowTheDraws) {
  struct Case {
    std::vector<double> draws;  // bands, y1, y2[, y3], then the kind
    int bands;
    double y1, y2, y3;
  };
  const Case cases[] = {
      {{0.5, 0, 0, 0}, 2, 70, 250, -1},
      {{0.0, 0.5, 0.5, 0}, 2, 135, 350, -1},
      {{0.75, 0, 0, 0, 0}, 3, 50, 166, 332},
      {{0.9, 0.5, 0.5, 0.5, 0}, 3, 90, 231, 397},
  };
  for (const Case& c : cases) {
    SimRun run(SimRun::withRandom(c.draws));
    EXPECT_EQ(run.game().numLivelli, c.bands);
    EXPECT_DOUBLE_EQ(run.el("pozione.livello1").y(), c.y1);
    EXPECT_DOUBLE_EQ(run.el("pozione.livello2").y(), c.y2);
    if (c.bands == 3) {
      EXPECT_DOUBLE_EQ(run.el("pozione.livello3").y(), c.y3);
    }
    for (const char* band : {"pozione.livello1", "pozione.livello2", "pozione.livello3"})
      EXPECT_FALSE(run.el(band).visible()) << band << " is hidden during the swap";
  }
}

TEST(Rounds, TheFirstBandShowsWhenThePotionArrivesWithItsHeightAndKind) {
  // bands (2), y1, y2, kind (0.75 -> 4), height of band 1 (0.99 -> 49)
  SimRun run(SimRun::withRandom({0.1, 0, 0, 0.75, 0.99}));
  run.script("wait 1200");
  EXPECT_EQ(run.el("pozione").pose(), 4);
  EXPECT_TRUE(run.el("pozione.livello1").visible());
  EXPECT_DOUBLE_EQ(run.el("pozione.livello1").height(), 49);
  EXPECT_DOUBLE_EQ(run.el("pozione.liquido").height(), 0);
  EXPECT_DOUBLE_EQ(run.el("pozione.effetto").y(), -6);
  EXPECT_DOUBLE_EQ(run.el("pozione.effetto._mask").height(), 150.85);
}

TEST(Rounds, OneClickOnTheNewGameButtonStartsOneGame) {
  SimRun run;
  run.script("miss\nwait 1000");
  ASSERT_EQ(run.state()["state"], "gameover");
  const int newsBefore = count(run.texts("console"), "nuovo");
  run.script("click cmdNuovo\nclick cmdNuovo\nwait 300\nclick cmdNuovo");
  EXPECT_EQ(count(run.texts("console"), "nuovo"), newsBefore + 1);
  const auto s = run.state();
  EXPECT_EQ(s["state"], "arriving");
  EXPECT_EQ(s["labels"]["txtPunteggio"], nlohmann::json::array({"0", "0"}));
  run.script("wait 1000");
  EXPECT_DOUBLE_EQ(run.el("cmdNuovo").y(), 1040);
  EXPECT_DOUBLE_EQ(run.el("_top._gc").x(), -250);
  EXPECT_DOUBLE_EQ(run.el("_top.cmdShare").x(), 900);
}

TEST(Rounds, AClickWhileTheButtonStillSlidesInTakesOverItsMove) {
  SimRun run;
  run.script("miss\nwait 300");
  const double midway = run.el("cmdNuovo").y();
  ASSERT_GT(midway, run.el("tavolo").y());
  ASSERT_LT(midway, 1040);
  run.script("click cmdNuovo\nwait 1");
  EXPECT_GT(run.el("cmdNuovo").y(), midway) << "it turns back from where it stood";
  run.script("wait 1000");
  EXPECT_DOUBLE_EQ(run.el("cmdNuovo").y(), 1040);
}

TEST(Rounds, ANewGameRightAfterALossStartsItsGlassBlackWithItsUsualSurface) {
  // The lose branch blackens the glass over 0.3 s and swells its surface over
  // 0.7 s; a new game clicked before they end must not carry them into the
  // next glass.
  for (const char* gap : {"", "wait 200\n", "wait 2000\n"}) {
    SimRun run;
    run.script(std::string("miss\n") + gap + "again\nwait 1200");
    const auto s = run.state();
    ASSERT_EQ(s["state"], "ready") << gap;
    EXPECT_EQ(s["elements"]["pozione.effetto._mask"]["height"], 150.85) << gap;
    EXPECT_EQ(s["elements"]["pozione.liquido"]["tint"], 0) << gap;
    EXPECT_EQ(s["elements"]["pozione.effetto._mask"]["tint"], 0) << gap;
    run.script("wait 1000");
    EXPECT_EQ(run.state()["elements"]["pozione.effetto._mask"]["height"], 150.85) << gap;
  }
}

TEST(Rounds, APressOffTheScreenReachesNeitherAnElementNorTheStage) {
  // During play the new-game and share buttons wait off the screen; a press
  // at their centres touches nothing, so the potion is neither poured nor lost.
  for (const char* input : {"click cmdNuovo", "click _top.cmdShare", "press cmdNuovo\nrelease cmdNuovo"}) {
    SimRun run;
    run.script(std::string("wait 1200\n") + input + "\nwait 500");
    EXPECT_EQ(run.state()["state"], "ready") << input;
    EXPECT_EQ(count(run.texts("console"), "DOWN"), 0) << input;
    EXPECT_EQ(run.output().find("share.share"), std::string::npos) << input;
    run.script("miss");
    EXPECT_EQ(count(run.texts("console"), "perso"), 1) << input << ": the potion was still there to lose";
  }
  // At game over the same buttons stand on the screen and act.
  SimRun over;
  over.script("miss\nwait 1000\nclick _top.cmdShare\nclick cmdNuovo");
  EXPECT_NE(over.output().find("share.share"), std::string::npos);
  EXPECT_EQ(over.state()["state"], "arriving");
}

}  // namespace
}  // namespace qwel
