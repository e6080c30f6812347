// qwel-sim as its users run it: exit statuses, messages for bad input, the
// store file, and output that does not depend on how waits are cut up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
    dir = fs::temp_directory_path() /
          ("qwel-cli-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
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
  };
  for (const Case& c : cases) {
    const Result r = sim(c.args, c.script);
    EXPECT_EQ(r.status, 2) << c.args << " / " << c.script;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "nothing runs before the whole input is checked";
  }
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
