// Scoring and game over: the record kept, stored and flushed; the game-over
// screen; the record surviving a restart.
#include <filesystem>
#include <fstream>

#include "sim_run.hpp"

namespace qwel {
namespace {

using testing::count;
using testing::SimRun;

HeadlessConfig withRecord(double r) {
  HeadlessConfig c;
  c.record = r;
  return c;
}

TEST(Scoring, BeatingTheRecordShowsStoresAndFlushesItAtOnceAndAgainAtEveryFurtherPotion) {
  SimRun run(withRecord(1));
  run.script("win 1");
  EXPECT_EQ(count(run.texts("call"), "store.write record 1"), 0) << "equalling the record changes nothing";
  EXPECT_EQ(run.state()["labels"]["txtRecord"], nlohmann::json::array({"1", "1"}));
  run.script("win 2");
  const auto calls = run.texts("call");
  for (const char* write : {"store.write record 2", "store.write record 3"}) {
    const auto it = std::find(calls.begin(), calls.end(), write);
    ASSERT_NE(it, calls.end()) << write;
    EXPECT_EQ(*(it + 1), "store.flush") << "flushed as the very next step";
  }
  const auto s = run.state();
  EXPECT_EQ(s["record"], 3);
  EXPECT_EQ(s["punteggio"], 3);
  EXPECT_EQ(s["labels"]["txtRecord"], nlohmann::json::array({"3", "3"}));
  EXPECT_EQ(s["labels"]["txtPunteggio"], nlohmann::json::array({"3", "3"}));
}

TEST(Scoring, ALostGameShowsTheGameOverScreenAndKeepsTheScore) {
  SimRun run(withRecord(5));
  run.script("win 2\nmiss\nwait 1000");
  const auto s = run.state();
  EXPECT_EQ(s["state"], "gameover");
  EXPECT_EQ(s["perso"], true);
  EXPECT_EQ(s["labels"]["txtPunteggio"], nlohmann::json::array({"2", "2"}));
  EXPECT_EQ(s["labels"]["txtRecord"], nlohmann::json::array({"5", "5"}));
  const auto& e = s["elements"];
  EXPECT_EQ(e["_top._gc"]["x"], -15);
  EXPECT_EQ(e["_top.cmdShare"]["x"], 590);
  EXPECT_EQ(e["cmdNuovo"]["y"], e["tavolo"]["y"]) << "the new-game button stands on the table";
  EXPECT_EQ(e["pozione.liquido"]["tint"], 0);
  EXPECT_EQ(e["pozione.effetto._mask"]["tint"], 0);
  EXPECT_EQ(e["pozione.effetto._mask"]["height"], 350);
  EXPECT_EQ(count(run.texts("call"), "store.write record 2"), 0);
}

TEST(Scoring, PressesDuringGameOverAreIgnored) {
  SimRun run;
  run.script("miss\nwait 2000\npress\nwait 500\nrelease");
  EXPECT_EQ(count(run.texts("console"), "DOWN"), 1);
  EXPECT_EQ(run.state()["state"], "gameover");
}

TEST(Scoring, TheRecordSurvivesARestart) {
  const auto file = std::filesystem::temp_directory_path() / ("qwel-scoring-" + std::to_string(::getpid()) + ".kvd");
  std::filesystem::remove(file);
  HeadlessConfig c;
  c.storeFile = file.string();
  {
    SimRun first(c);
    first.script("win 2\nmiss");
  }
  SimRun second(c);
  EXPECT_EQ(second.state()["labels"]["txtRecord"], nlohmann::json::array({"2", "2"}));
  EXPECT_EQ(count(second.texts("call"), "store.write record 0"), 0);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace qwel
