// Start-up: the first state, the record store's first start, screen fitting
// and the volume on activation.
#include "sim_run.hpp"

namespace qwel {
namespace {

using testing::count;
using testing::SimRun;

TEST(StartUp, TheGameBeginsWithAnArrivingPotionAndFreshLabels) {
  SimRun run;
  const auto s = run.state();
  EXPECT_EQ(s["state"], "arriving");
  EXPECT_EQ(s["labels"]["txtPunteggio"], nlohmann::json::array({"0", "0"}));
  EXPECT_EQ(s["labels"]["txtRecord"], nlohmann::json::array({"0", "0"}));
  EXPECT_EQ(s["elements"]["doc.testa.goccia"]["alpha"], 0);
  EXPECT_EQ(s["elements"]["pozione"]["visible"], false) << "the first slide out goes unseen";
  EXPECT_EQ(s["elements"]["_tutorial"]["alpha"], 1);
  EXPECT_EQ(s["DX"], true);
  EXPECT_EQ(s["punteggio"], 0);
  EXPECT_TRUE(s["numLivelli"] == 2 || s["numLivelli"] == 3);
  run.script("wait 600");
  EXPECT_TRUE(run.el("pozione").visible());
  EXPECT_DOUBLE_EQ(run.el("pozione").x(), 920) << "the first potion slides in from the right";
  run.script("wait 600");
  EXPECT_EQ(run.state()["state"], "ready");
  EXPECT_DOUBLE_EQ(run.el("pozione").x(), 320);
}

TEST(StartUp, TheSweatDropIsHiddenFromTheFirstFrameOn) {
  // Start-up hides the drop after nuovoGioco asked for its fade: drawn shown,
  // it would fade out on screen over the first half second.
  SimRun run;
  for (int frame = 0; frame < 40; ++frame) {
    EXPECT_EQ(run.el("doc.testa.goccia").alpha(), 0) << "at " << frame * 16 << " ms";
    run.script("wait 16");
  }
}

TEST(StartUp, MusicStartsOnceAndLoops) {
  SimRun run;
  run.script("win 1\nmiss\nagain\nwait 5000");
  EXPECT_EQ(count(run.lines("call"), "0 call: sound.play musica 0 999"), 1);
  EXPECT_EQ(run.output().find("sound.stop musica"), std::string::npos);
}

TEST(StartUp, TheFirstStartWritesAndFlushesZero) {
  SimRun first;
  const auto calls = first.texts("call");
  const auto write = std::find(calls.begin(), calls.end(), "store.write record 0");
  ASSERT_NE(write, calls.end());
  ASSERT_NE(write + 1, calls.end());
  EXPECT_EQ(*(write + 1), "store.flush") << "the write is flushed at once";
  EXPECT_EQ(first.state()["record"], 0);

  HeadlessConfig c;
  c.record = 7;
  SimRun later(c);
  EXPECT_EQ(count(later.texts("call"), "store.write record 0"), 0) << "a stored record is left alone";
  EXPECT_EQ(later.state()["labels"]["txtRecord"], nlohmann::json::array({"7", "7"}));
}

TEST(Labels, WholeNumbersArePlainDigitsAndOthersTheirShortestFraction) {
  struct Case {
    double value;
    std::string text;
  };
  const Case cases[] = {
      {12, "12"},
      {-0.0, "0"},
      {1e15, "1000000000000000"},
      {1e22, "1" + std::string(22, '0')},
      {12.0000001, "12.0000001"},
      {1e-7, "0.0000001"},
      {178.35, "178.35"},
  };
  for (const Case& c : cases) EXPECT_EQ(labelText(c.value), c.text) << c.value;
  // On the record label of a run, as a record raised from outside shows it.
  HeadlessConfig config;
  config.record = 1e15;
  SimRun run(config);
  EXPECT_EQ(run.state()["labels"]["txtRecord"], nlohmann::json::array({"1000000000000000", "1000000000000000"}));
}

TEST(StartUp, ScreenFittingLiftsTheTopBarAndLampOnTallScreensOnly) {
  const double designedLampY = SimRun().el("luce").y();
  struct Case {
    int w, h;
    double topY, lampY;
  };
  const Case cases[] = {
      {640, 960, 8, designedLampY},
      {640, 1136, -156, -196},
      {750, 1334, 20 - 209.0 * 640 / 750, -20 - 209.0 * 640 / 750},
      {768, 1024, 8, designedLampY},
      {1000, 1500, 8, designedLampY},  // exactly 1.5 times as high: the second branch
  };
  for (const Case& c : cases) {
    HeadlessConfig cfg;
    cfg.screen = {c.w, c.h};
    SimRun run(cfg);
    EXPECT_NEAR(run.el("_top").y(), c.topY, 1e-9) << c.w << "x" << c.h;
    EXPECT_NEAR(run.el("luce").y(), c.lampY, 1e-9) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(run.game().tempBarraY, 1.5 * c.w);
  }
  HeadlessConfig cfg;
  cfg.screen = {750, 1334};
  EXPECT_EQ(SimRun(cfg).state()["elements"]["_top"]["y"], -158.34666666666666);
}

TEST(StartUp, DeactivationSilencesAndActivationRestoresTheVolumeAndNothingElse) {
  SimRun run;
  run.script("wait 1500\npress\nwait 300");
  auto before = run.state();
  run.script("deactivate");
  auto during = run.state();
  run.script("activate");
  auto after = run.state();
  EXPECT_EQ(run.texts("call").end()[-1], "sound.volume 1");
  EXPECT_EQ(run.texts("call").end()[-2], "sound.volume 0");
  before.erase("t"), during.erase("t"), after.erase("t");
  EXPECT_EQ(before, during);
  EXPECT_EQ(before, after);
}

}  // namespace
}  // namespace qwel
