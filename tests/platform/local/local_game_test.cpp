// The local stand-ins in a whole game on the sim front end: the game's own
// flows reach them, and their screens sit over the game without touching it.
#include <filesystem>

#include "../../game/sim_run.hpp"
#include "platform/local/local_service_set.hpp"
#include "services/game_config.hpp"
#include "../../test_folder.hpp"

namespace qwel {
namespace {

namespace fs = std::filesystem;
using testing::count;
using testing::SimRun;

struct MemoryClipboard final : Clipboard {
  std::string text;
  bool setText(std::string_view t) override {
    text = t;
    return true;
  }
};

std::string lastVolume(const SimRun& run) {
  std::string last;
  for (const std::string& c : run.texts("call"))
    if (c.rfind("sound.volume", 0) == 0) last = c;
  return last;
}

// A sim run whose services are the local stand-ins, as on the desktop.
class LocalGame : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_support::freshTestFolder("qwel-localgame");
  }
  void TearDown() override { fs::remove_all(dir); }

  void start(PlatformKind platform = PlatformKind::Android) {
    HeadlessConfig c;
    c.platform = platform;
    c.services = [this, platform](Runtime& rt, Element& root, SoundSystem& sound) {
      local = makeLocalServices(rt, root, sound, platform == PlatformKind::Ios,
                                LocalAchievements{gameConfig().playGamesAchievements}, dir, dir / "Pictures", clipboard,
                                [this](const std::string& w) { warnings.push_back(w); },
                                [] { return std::string("2026-12-23"); });
      screens = local.screens.get();
      return ServiceClients{local.ads.get(), local.gameCenter.get(), local.playGames.get(), local.share.get()};
    };
    run = std::make_unique<SimRun>(c);
  }

  fs::path dir;
  std::vector<std::string> warnings;
  MemoryClipboard clipboard;
  LocalServiceSet local;
  OverlayScreens* screens = nullptr;
  std::unique_ptr<SimRun> run;
};

TEST_F(LocalGame, TheLeaderboardButtonShowsTheSubmittedScoreOverTheGameOverScreen) {
  for (const PlatformKind platform : {PlatformKind::Android, PlatformKind::Ios}) {
    fs::remove_all(dir / "local-services.json");
    start(platform);
    run->script("wait 1000\nwin 3\nmiss\nwait 1000\npress _gc\nrelease _gc");
    ASSERT_TRUE(run->game()._logged) << nameOf(platform) << ": the local player signs in shortly after start-up";
    ASSERT_TRUE(screens->showing()) << nameOf(platform);
    const auto text = screens->topText();
    EXPECT_EQ(text.at(0), "Leaderboard (local)") << nameOf(platform);
    EXPECT_EQ(text.at(1), "1.   3 potions   2026-12-23") << nameOf(platform);
    EXPECT_TRUE(run->el("localScreen").visible());
    EXPECT_EQ(run->el("localScreen.row1").text(), text[1]);
    // The game underneath hears nothing while the card shows.
    const auto before = run->state();
    run->script("press\nwait 100\nrelease\nclick cmdNuovo\nwait 100");
    EXPECT_EQ(run->state()["state"], "gameover") << nameOf(platform);
    run->script("click localScreen.close");
    if (platform == PlatformKind::Android) {
      EXPECT_EQ(screens->topText().at(0), "Achievements (local)") << "asked for first, so it lies below";
      run->script("click localScreen.close");
    }
    EXPECT_FALSE(screens->showing());
    EXPECT_FALSE(run->el("localScreen").visible());
    run->script("again");
    EXPECT_EQ(run->state()["state"], "arriving") << nameOf(platform) << ": the game listens again";
  }
}

TEST_F(LocalGame, TheAdCardComesAfterTheFifthLostGameSilencesTheGameAndClosesOnlyOnItsButton) {
  start();
  for (int i = 0; i < 4; ++i) run->script("miss\nagain");
  run->script("wait 1200\npress\nwait 20");
  EXPECT_FALSE(screens->showing());
  run->script("release");  // the fifth lost game: the card shows at this release
  ASSERT_TRUE(screens->showing());
  EXPECT_TRUE(run->el("adCard").visible());
  EXPECT_EQ(lastVolume(*run), "sound.volume 0") << "the sigh that follows is not heard";
  run->script("click cmdNuovo\nclick adCard\nwait 500");
  EXPECT_TRUE(screens->showing()) << "only its close button closes it";
  run->script("click adCard.close");
  EXPECT_FALSE(screens->showing());
  EXPECT_EQ(lastVolume(*run), "sound.volume 1");
}

TEST_F(LocalGame, ShareCopiesTheGamesMessageSavesThePictureAndReportsBack) {
  start();
  run->script("win 2\nmiss\nwait 1000\nclick cmdShare");
  EXPECT_EQ(clipboard.text.rfind("QWEL: OMG! I mixed 2 potions in the #QWEL, #Brewfiend game on Android ", 0), 0u)
      << clipboard.text;
  EXPECT_TRUE(fs::exists(dir / "Pictures" / "qwel-share.png"));
  EXPECT_TRUE(run->el("toast").visible());
  EXPECT_NE(run->el("toast.line3").text().find("qwel-share.png"), std::string::npos) << run->el("toast.line3").text();
  run->script("wait 1500");
  EXPECT_EQ(count(run->texts("console"), "Generic share completed."), 1);
  run->script("wait 2500");
  EXPECT_FALSE(run->el("toast").visible()) << "the toast goes by itself";
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace qwel
