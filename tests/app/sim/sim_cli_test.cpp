// qwel-sim as its users run it: exit statuses, messages for bad input, the
// store file, and output that does not depend on how waits are cut up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../test_folder.hpp"

namespace qwel {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out, err;
};

class SimCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_support::freshTestFolder("qwel-cli");
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  Result sim(const std::string& args, const std::string& script) {
    const fs::path in = dir / "script.txt", out = dir / "out.txt", err = dir / "err.txt";
    std::ofstream(in) << script;
    const std::string cmd = std::string(QWEL_SIM_BINARY) + " " + args + " " + in.string() + " > " + out.string() +
                            " 2> " + err.string();
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
  }
  fs::path dir;
};

TEST_F(SimCli, BadCommandLinesAndScriptLinesExitWithTwoAndSayWhy) {
  struct Case {
    const char* args;
    const char* script;
    const char* says;
  };
  const Case cases[] = {
      {"--frobnicate", "", "unknown option '--frobnicate'"},
      {"--screen 640", "", "--screen takes WxH"},
      {"--seed x", "", "--seed takes a whole number"},
      {"--random 0.5,1.5", "", "--random takes numbers in [0, 1)"},
      {"", "wait 100\nwait soon\n", "script.txt:2: the wait must be a number"},
      {"", "dump\nseed 4\n", "script.txt:2: the setting 'seed' must come before any other command"},
      {"", "\n# fine\njump\n", "script.txt:3: unknown command 'jump'"},
      {"", "click cmdNuovo extra\n", "script.txt:1: expected 'click NAME'"},
      {"", "wait 10\nclick nothingHere\n", "script.txt:2: the scene has no element named 'nothingHere'"},
      // Times lie in one range, 0 to 24 hours, for each wait and for all of them.
      {"", "wait 1e17\n", "script.txt:1: a wait is a number of milliseconds from 0 to 86400000, not '1e17'"},
      {"", "wait 9e15\n", "script.txt:1: a wait is a number of milliseconds from 0 to 86400000"},
      {"", "wait -5\n", "script.txt:1: a wait is a number of milliseconds from 0 to 86400000"},
      {"", "wait 86400000\nwait 1\n", "script.txt:2: the script's waits come to more than 86400000 ms"},
      // Numbers the game would turn into something undefined.
      {"", "tilt 1e308\n", "script.txt:1: a tilt is from -1000 to 1000 g"},
      {"", "win 99999999999\n", "script.txt:1: win needs a whole number of potions from 1 to 100000"},
      {"", "pg scores b [\"1\",[\"2\"]]\n", "script.txt:1: the display texts must be a JSON array of strings"},
      {"", "pg scores b [\"1\", 2]\n", "script.txt:1: the display texts must be a JSON array of strings"},
      {"", "pg scores b 1,\xff,\n", "script.txt:1: the display texts must be UTF-8 text"},
      // An option's value that is missing, empty, or another option.
      {"--store --quiet", "", "--store needs a value"},
      {"--store ''", "", "--store needs a value"},
      {"--store=", "", "--store needs a value"},
      {"--seed --quiet", "", "--seed needs a value"},
  };
  for (const Case& c : cases) {
    const Result r = sim(c.args, c.script);
    EXPECT_EQ(r.status, 2) << c.args << " / " << c.script;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "nothing runs before the whole input is checked";
  }
}

TEST_F(SimCli, AFolderAsTheScriptIsABadCommandLine) {
  const std::string cmd = std::string(QWEL_SIM_BINARY) + " " + dir.string() + " > " + (dir / "out").string() + " 2> " +
                          (dir / "err").string();
  const int raw = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_NE(slurp(dir / "err").find("is a folder"), std::string::npos) << slurp(dir / "err");
  EXPECT_EQ(slurp(dir / "out"), "");
}

TEST_F(SimCli, OutputThatCannotBeWrittenIsAFailure) {
  const fs::path in = dir / "script.txt";
  std::ofstream(in) << "win 3\ndump\n";
  const std::string cmd = std::string(QWEL_SIM_BINARY) + " " + in.string() + " > /dev/full 2> " + (dir / "err").string();
  const int raw = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_NE(slurp(dir / "err").find("cannot write the output"), std::string::npos) << slurp(dir / "err");
}

TEST_F(SimCli, ControlBytesInMessagesAreEscaped) {
  const Result r = sim("", "jump\x1b[2J\x07\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown command 'jump\\x1b[2J\\x07'"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

TEST_F(SimCli, ThePerfectBotStopsAtItsDefaultLimit) {
  const Result r = sim("--quiet --bot perfect", "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"punteggio\":1000,"), std::string::npos) << r.out.substr(0, 300);
}

TEST_F(SimCli, RunningOutOfScriptedRandomValuesExitsWithThree) {
  const Result r = sim("--random 0.1,0.2,0.3", "wait 2000\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("ran out"), std::string::npos) << r.err;
}

TEST_F(SimCli, WaitingCommandsGiveUpWithFour) {
  const Result again = sim("", "again\n");
  EXPECT_EQ(again.status, 4);
  EXPECT_NE(again.err.find("script.txt:1: again: the new-game button did not come within 60 s"), std::string::npos)
      << again.err;
  const Result win = sim("", "miss\nwin 1\n");
  EXPECT_EQ(win.status, 4);
  EXPECT_NE(win.err.find("script.txt:2:"), std::string::npos) << win.err;
}

TEST_F(SimCli, AnUnreadableStoreFileIsMovedAsideAndTheRunStartsEmpty) {
  const fs::path store = dir / "qwel.kvd";
  std::ofstream(store) << "{ this is not a store";
  const Result r = sim("--store " + store.string(), "dump\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("moved it to " + store.string() + ".unreadable"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(store.string() + ".unreadable"), "{ this is not a store");
  EXPECT_NE(r.out.find("\"record\":0"), std::string::npos);
  EXPECT_EQ(r.out.find("unreadable"), std::string::npos) << "the console carries only the game's own lines";
  EXPECT_EQ(slurp(store), "{\"record\":0}\n");
}

TEST_F(SimCli, AStorePathThatIsNoFileIsABadCommandLineAndStaysAsItWas) {
  const fs::path folder = dir / "saves", fifo = dir / "fifo";
  fs::create_directories(folder / "inside");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const fs::path& store : {folder, fifo}) {
    const Result r = sim("--store " + store.string(), "dump\n");
    EXPECT_EQ(r.status, 2) << store;
    EXPECT_NE(r.err.find(store.string()), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_FALSE(fs::exists(folder.string() + ".unreadable"));
}

TEST_F(SimCli, ARecordGivenWithANewStoreFileIsSavedInIt) {
  const fs::path store = dir / "qwel.kvd";
  const Result r = sim("--store " + store.string() + " --record 12", "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(store), "{\"record\":12}\n");
  const Result next = sim("--store " + store.string(), "dump\n");
  EXPECT_NE(next.out.find("\"record\":12"), std::string::npos) << next.out;
}

TEST_F(SimCli, OneLongWaitAndManySmallWaitsGiveTheSameOutput) {
  std::string small = "win 1\nwait 1500\npress\n";
  for (int i = 0; i < 700; ++i) small += "wait 1\n";
  small += "release\n";
  for (int i = 0; i < 100; ++i) small += "wait 33.3\n";
  small += "dump\n";
  const std::string large = "win 1\nwait 1500\npress\nwait 700\nrelease\nwait 3330\ndump\n";
  const Result a = sim("--seed 7", small), b = sim("--seed 7", large);
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out.find("state: "), std::string::npos);
}

TEST_F(SimCli, ManyTinyWaitsAddUpExactly) {
  std::string tiny;
  for (int i = 0; i < 1000; ++i) tiny += "wait 0.0004\n";
  tiny += "dump\n";
  for (int i = 0; i < 3; ++i) tiny += "wait 0.0005\n";  // half a microsecond: 1.5 in all
  tiny += "dump\n";
  const Result r = sim("--quiet", tiny);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("0.4 state:", 0), 0u) << r.out.substr(0, 40);
  EXPECT_NE(r.out.find("\n0.402 state:"), std::string::npos) << "0.4015 ms reaches the clock as 0.402";
}

TEST_F(SimCli, ScriptSettingsActAsOptionsAndOptionsWin) {
  const Result fromScript = sim("", "screen 640x1136\ndump\n");
  EXPECT_NE(fromScript.out.find("\"_top\":{\"alpha\":1"), std::string::npos);
  EXPECT_NE(fromScript.out.find("\"y\":-156"), std::string::npos) << fromScript.out;
  const Result optionWins = sim("--screen 640x960", "screen 640x1136\ndump\n");
  EXPECT_EQ(optionWins.out.find("\"y\":-156"), std::string::npos);
}

TEST_F(SimCli, DamagedAssetsAreRefusedBeforeAnyDecoderReadsThem) {
  // A copy of the shipped assets with one file changed, cut or missing.
  struct Case {
    const char* file;
    const char* damage;
  };
  for (const auto& [file, damage] : {Case{"sounds/musica.ogg", "flip"}, Case{"scene.json", "cut"},
                                     Case{"sounds/_baffi.ogg", "remove"}, Case{"atlas.png", "flip"}}) {
    const fs::path assets = dir / "assets";
    fs::remove_all(assets);
    fs::copy(QWEL_TEST_ASSET_DIR, assets, fs::copy_options::recursive);
    const fs::path target = assets / file;
    if (std::string(damage) == "remove") {
      fs::remove(target);
    } else if (std::string(damage) == "cut") {
      fs::resize_file(target, fs::file_size(target) - 1);
    } else {
      std::fstream f(target, std::ios::in | std::ios::out | std::ios::binary);
      f.seekg(100);
      const char c = static_cast<char>(f.get());
      f.seekp(100);
      f.put(static_cast<char>(c ^ 0x10));
    }
    const Result r = sim("--assets " + assets.string(), "dump\n");
    EXPECT_EQ(r.status, 1) << file;
    EXPECT_EQ(r.err, "qwel-sim: the game's files are damaged: " + target.string() + "\n") << file;
    EXPECT_EQ(r.out, "") << file;
  }
  // The same copy, undamaged, plays.
  fs::remove_all(dir / "assets");
  fs::copy(QWEL_TEST_ASSET_DIR, dir / "assets", fs::copy_options::recursive);
  EXPECT_EQ(sim("--assets " + (dir / "assets").string(), "dump\n").status, 0);
}

}  // namespace
}  // namespace qwel
