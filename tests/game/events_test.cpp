// The game's events: what each one says matches what the game did, they come
// in their order at their instants, and hearing them changes nothing.
#include "game/fill_curves.hpp"
#include "sim_run.hpp"

namespace qwel {
namespace {

using testing::SimRun;

// Everything the game says, one line an event, with its instant.
struct Heard final : GameEvents {
  std::vector<std::string> lines;
  std::vector<JudgedRelease> met, missed;
  std::vector<PotionCompleted> completed;
  std::vector<NewBest> bests;
  std::vector<GameOver> overs;
  std::vector<RecordAdopted> adopted;

  void bandMet(const JudgedRelease& r) override {
    met.push_back(r);
    say(r.at, "bandMet " + std::to_string(r.band) + "/" + std::to_string(r.bands));
  }
  void bandMissed(const JudgedRelease& r) override {
    missed.push_back(r);
    say(r.at, "bandMissed " + std::to_string(r.band) + "/" + std::to_string(r.bands));
  }
  void potionCompleted(const PotionCompleted& p) override {
    completed.push_back(p);
    say(p.at, "potionCompleted " + std::to_string(p.score));
  }
  void newBest(const NewBest& b) override {
    bests.push_back(b);
    say(b.at, "newBest " + formatNumber(b.record) + " after " + formatNumber(b.previous));
  }
  void gameOver(const GameOver& g) override {
    overs.push_back(g);
    say(g.at, "gameOver " + std::to_string(g.score) + " best " + formatNumber(g.record));
  }
  void newGame(const NewGame& g) override { say(g.at, "newGame"); }
  void recordAdopted(const RecordAdopted& a) override {
    adopted.push_back(a);
    say(a.at, "recordAdopted " + formatNumber(a.record) + " after " + formatNumber(a.previous));
  }
  void say(Micros at, const std::string& what) { lines.push_back(formatMillis(at) + " " + what); }

  // The lines of one kind of event, without their instants.
  std::vector<std::string> only(const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find(" " + kind) != std::string::npos) out.push_back(l.substr(l.find(' ') + 1));
    return out;
  }
  std::vector<std::string> instantsOf(const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find(" " + kind) != std::string::npos) out.push_back(l.substr(0, l.find(' ')));
    return out;
  }
};

std::vector<std::string> consoleInstants(const SimRun& run, const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& l : run.lines("console"))
    if (l.substr(l.find("console: ") + 9) == text) out.push_back(l.substr(0, l.find(' ')));
  return out;
}

const char* const kGame = "win 2\nmiss\nwait 3000\nagain\nwin 1\n";

TEST(GameEvents, EachEventComesAtTheInstantTheGameDidWhatItSaysAndInOrder) {
  HeadlessConfig c;
  c.record = 1;
  SimRun run(c);
  Heard heard;
  run.session().host().observe(heard);
  run.script(kGame);

  EXPECT_EQ(heard.instantsOf("bandMet"), consoleInstants(run, "OK"));
  EXPECT_EQ(heard.instantsOf("bandMissed"), consoleInstants(run, "perso"));
  EXPECT_EQ(heard.only("potionCompleted"),
            (std::vector<std::string>{"potionCompleted 1", "potionCompleted 2", "potionCompleted 1"}));
  EXPECT_EQ(heard.only("newBest"), (std::vector<std::string>{"newBest 2 after 1"}))
      << "equalling the record is no new best; the next game's first potion beats nothing";
  EXPECT_EQ(heard.only("gameOver"), (std::vector<std::string>{"gameOver 2 best 2"}));
  EXPECT_EQ(heard.only("newGame").size(), 1u) << "the again; start-up's came before the observer";
  EXPECT_EQ(heard.instantsOf("newGame").back(), consoleInstants(run, "nuovo")[3]);

  // Within one release: the band, then the potion, then the best; the miss, then the game over.
  for (std::size_t i = 0; i + 1 < heard.lines.size(); ++i) {
    const std::string& l = heard.lines[i];
    const std::string& next = heard.lines[i + 1];
    if (l.find("potionCompleted 2") != std::string::npos) {
      EXPECT_EQ(next.substr(next.find(' ') + 1), "newBest 2 after 1");
    }
    if (l.find("bandMissed") != std::string::npos) {
      EXPECT_NE(next.find("gameOver"), std::string::npos);
    }
    if (next.find("potionCompleted") != std::string::npos) {
      EXPECT_NE(l.find("bandMet"), std::string::npos) << l;
    }
  }
  const auto lastBands = std::count_if(heard.met.begin(), heard.met.end(),
                                       [](const JudgedRelease& r) { return r.band == r.bands; });
  EXPECT_EQ(lastBands, 3) << "each completed potion's last band";

  // Hearing them changes nothing.
  SimRun alone(c);
  alone.script(kGame);
  EXPECT_EQ(run.lines(), alone.lines());
}

TEST(GameEvents, AReleaseSaysWhereTheLevelStoodAgainstItsBandAndOnItsCurve) {
  SimRun run;
  Heard heard;
  run.session().host().observe(heard);
  run.script("win 3\nmiss\n");
  ASSERT_FALSE(heard.met.empty());
  for (const JudgedRelease& r : heard.met) {
    SCOPED_TRACE(formatMillis(r.at) + " band " + std::to_string(r.band));
    EXPECT_GE(r.level, r.bandY);
    EXPECT_LE(r.level, r.bandTop());
    EXPECT_GE(r.bandHeight, 25);
    EXPECT_LT(r.bandHeight, 50);
    EXPECT_NEAR(r.middle(), r.bandY + r.halfWidth(), 1e-9);
    // win releases at the first whole millisecond at which the level has
    // reached the middle: less than a millisecond of pressing past it.
    EXPECT_GE(r.offsetSeconds, -1e-9);
    EXPECT_LT(r.offsetSeconds, 1e-3);
    EXPECT_NEAR(fillLevelAt(r.kind, r.pressedSeconds), r.level, 1e-6);
    EXPECT_GT(r.fillSpeed, 0);
  }
  ASSERT_EQ(heard.missed.size(), 1u);
  const JudgedRelease& miss = heard.missed[0];
  EXPECT_EQ(miss.band, 1);
  EXPECT_EQ(miss.level, 0) << "a tap on a new glass pours nothing";
  EXPECT_EQ(miss.pressedSeconds, 0);
  EXPECT_LT(miss.offsetSeconds, 0) << "early";
  EXPECT_EQ(run.state()["punteggio"], 3);
}

TEST(GameEvents, TheGameServicesBetterScoreIsAdoptedAndSaidSo) {
  struct Case {
    const char* platform;
    double record;
    const char* script;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"ios", 3, "gc auth\ngc score 7\n", {"recordAdopted 7 after 3"}},
      {"ios", 3, "gc auth\ngc score 3\n", {"recordAdopted 3 after 3"}},  // at least the record
      {"ios", 3, "gc auth\ngc score 2\n", {}},
      {"android", 4, "pg signin\npg scores b 9\n", {"recordAdopted 9 after 4"}},
      {"android", 4, "pg signin\npg scores b 4\n", {}},
  };
  for (const Case& c : cases) {
    HeadlessConfig config;
    config.platform = platformNamed(c.platform).value();
    config.record = c.record;
    SimRun run(config);
    Heard heard;
    run.session().host().observe(heard);
    run.script(c.script);
    EXPECT_EQ(heard.only("recordAdopted"), c.said) << c.platform << " " << c.script;
  }
}

}  // namespace
}  // namespace qwel
