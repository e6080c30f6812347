// The local stand-ins for the platform services: what they answer, when, what
// they keep on disk and what they show.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/local/local_services.hpp"
#include "runtime/runtime.hpp"
#include "../../test_folder.hpp"

namespace qwel {
namespace {

namespace fs = std::filesystem;

struct FakeScreens final : LocalScreens {
  std::vector<std::string> shown;
  std::vector<LeaderboardRow> rows;
  std::vector<AchievementRow> achievements;
  void showLeaderboard(const std::string& title, const std::vector<LeaderboardRow>& r) override {
    shown.push_back(title);
    rows = r;
  }
  void showAchievements(const std::string& title, const std::vector<AchievementRow>& a) override {
    shown.push_back(title);
    achievements = a;
  }
  int showCard(const std::string& title, const std::vector<std::string>&, bool) override {
    shown.push_back(title);
    return static_cast<int>(shown.size());
  }
  void rewriteCard(int, const std::string& title, const std::vector<std::string>&, bool) override {
    shown.push_back(title);
  }
  void showInterstitial() override { shown.push_back("interstitial"); }
  void toast(const std::string& text) override { shown.push_back("toast: " + text); }
};

struct FakeClipboard final : Clipboard {
  std::string text;
  bool setText(std::string_view t) override {
    text = t;
    return true;
  }
};

class LocalServices : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_support::freshTestFolder("qwel-local");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::unique_ptr<LocalBook> book() {
    return std::make_unique<LocalBook>(dir / "local-services.json", [this](const std::string& w) { warnings.push_back(w); },
                                       [] { return std::string("2026-12-23"); });
  }
  void at(double ms) { rt.advanceTo(millisToMicros(ms)); }

  Runtime rt;
  FakeScreens screens;
  fs::path dir;
  std::vector<std::string> warnings;
  const LocalAchievements ids{{"a15", "a30", "a50", "a75", "a99"}};
};

TEST_F(LocalServices, PlayGamesSignsInShortlyAfterAndAnswersLoadsFromItsOwnFile) {
  auto b = book();
  LocalPlayGames pg(rt.timers(), *b, screens, ids);
  bool signedIn = false;
  std::vector<ScoresLoaded> loads;
  pg.onSignedIn([&] { signedIn = true; });
  pg.onScoresLoaded([&](const ScoresLoaded& n) { loads.push_back(n); });
  pg.signIn();
  at(kLocalSignInMs - 1);
  EXPECT_FALSE(signedIn);
  at(kLocalSignInMs);
  EXPECT_TRUE(signedIn);
  pg.loadScores("board", "alltime", false);
  EXPECT_TRUE(loads.empty()) << "answers come later, not inside the request";
  at(kLocalSignInMs);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_TRUE(loads[0].entries.empty()) << "nothing submitted yet";
  pg.submitScore("board", 7);
  pg.submitScore("board", 12);
  b.reset();
  auto again = book();  // a later run reads the same file
  LocalPlayGames later(rt.timers(), *again, screens, ids);
  later.onScoresLoaded([&](const ScoresLoaded& n) { loads.push_back(n); });
  later.loadScores("board", "alltime", false);
  at(kLocalSignInMs + 1);
  ASSERT_EQ(loads.size(), 2u);
  ASSERT_EQ(loads[1].entries.size(), 1u);
  EXPECT_EQ(loads[1].entries[0].displayScore, "12");
  EXPECT_EQ(loads[1].board, "board");
  EXPECT_TRUE(fs::exists(dir / "local-services.json"));
  EXPECT_FALSE(fs::exists(dir / "qwel.kvd")) << "never the record store";
}

TEST_F(LocalServices, ScreensShowTheLeaderboardBestFirstAndTheAchievementsAndSayTheyAreLocal) {
  auto b = book();
  LocalPlayGames pg(rt.timers(), *b, screens, ids);
  for (double s : {3, 9, 5}) pg.submitScore("board", s);
  pg.unlock("a15");
  pg.unlock("a15");
  pg.showAchievements();
  pg.showLeaderboard("board");
  ASSERT_EQ(screens.shown.size(), 2u);
  for (const std::string& title : screens.shown) EXPECT_NE(title.find("local"), std::string::npos) << title;
  ASSERT_EQ(screens.rows.size(), 3u);
  EXPECT_EQ(screens.rows[0].rank, 1);
  EXPECT_EQ(screens.rows[0].score, 9);
  EXPECT_EQ(screens.rows[2].score, 3);
  EXPECT_EQ(screens.rows[0].date, "2026-12-23");
  ASSERT_EQ(screens.achievements.size(), 5u);
  EXPECT_TRUE(screens.achievements[0].unlocked);
  EXPECT_FALSE(screens.achievements[1].unlocked);
  EXPECT_EQ(screens.achievements[4].title, "Mix 99 potions");
}

TEST_F(LocalServices, GameCenterAuthenticatesAndItsQueryReadsTheBestScore) {
  auto b = book();
  LocalGameCenter gc(rt.timers(), *b, screens);
  int authenticated = 0;
  gc.onAuthenticated([&] { ++authenticated; });
  gc.authenticateLocalPlayer();
  at(kLocalSignInMs);
  EXPECT_EQ(authenticated, 1);
  gc.reportScore("qwel", 4);
  gc.reportAchievement("15potions", 26);
  gc.reportAchievement("15potions", 13);
  EXPECT_EQ(b->percent("15potions"), 26) << "progress only grows";
  auto query = gc.makeLeaderboardQuery();
  bool loaded = false;
  query->loadScores([&] { loaded = true; });
  at(kLocalSignInMs + 1);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(query->localPlayerScore(), 4.0);
}

TEST_F(LocalServices, TheInterstitialShowsOnlyWhatWasPreloaded) {
  LocalAdClient ads(false, screens);
  ads.showInterstitial("Default");
  ads.cacheInterstitial("Default");
  ads.showInterstitial("Default");
  ads.showInterstitial("Default");
  EXPECT_EQ(screens.shown, std::vector<std::string>{"interstitial"});
}

TEST_F(LocalServices, ShareCopiesTheMessageSavesThePictureAndThenReports) {
  FakeClipboard clipboard;
  LocalShareSheet share(rt.timers(), clipboard, screens, dir / "Pictures", [this](const std::string& w) { warnings.push_back(w); });
  bool noticed = false;
  auto request = share.shareGeneric("QWEL", "OMG! I mixed 7 potions", false, Picture::blank(512, 512), 0, 0);
  request->onNotice([&] { noticed = true; });
  EXPECT_EQ(clipboard.text, "QWEL: OMG! I mixed 7 potions");
  const fs::path saved = dir / "Pictures" / "qwel-share.png";
  ASSERT_TRUE(fs::exists(saved));
  int w = 0, h = 0, n = 0;
  stbi_uc* pixels = stbi_load(saved.c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 512);
  EXPECT_EQ(pixels[0], 255);
  stbi_image_free(pixels);
  ASSERT_EQ(screens.shown.size(), 1u);
  EXPECT_NE(screens.shown[0].find(saved.string()), std::string::npos) << screens.shown[0];
  EXPECT_FALSE(noticed);
  at(1500);
  EXPECT_TRUE(noticed);
  share.shareGeneric("QWEL", "again", false, Picture::blank(4, 4), 0, 0);
  EXPECT_TRUE(fs::exists(dir / "Pictures" / "qwel-share-2.png")) << "an earlier picture is not overwritten";
  EXPECT_TRUE(warnings.empty());
}

TEST_F(LocalServices, AnUnreadableFileIsSetAsideAndTheServiceStartsEmpty) {
  const char* outOfRange = R"({"scores": [], "achievements": {"a": 1e10}, "unlocked": []})";
  const char* fraction = R"({"scores": [], "achievements": {"a": 12.5}, "unlocked": []})";
  for (const char* broken : {"not json", R"({"scores": [{"score": "x"}]})", R"({"scores": []})", outOfRange, fraction}) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    warnings.clear();
    std::ofstream(dir / "local-services.json") << broken;
    auto b = book();
    EXPECT_FALSE(b->bestScore().has_value()) << broken;
    ASSERT_EQ(warnings.size(), 1u) << broken;
    EXPECT_NE(warnings[0].find("moved it to"), std::string::npos);
    if (broken == outOfRange) {
      EXPECT_NE(warnings[0].find("\"a\" is 10000000000"), std::string::npos) << warnings[0];
    }
    std::ifstream aside(dir / "local-services.json.unreadable");
    std::stringstream text;
    text << aside.rdbuf();
    EXPECT_EQ(text.str(), broken) << "kept whole";
  }
}

}  // namespace
}  // namespace qwel
