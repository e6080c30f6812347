// Game Center and Play Games: sign-in, score adoption, submission,
// achievements and the leaderboard button.
#include "../game/sim_run.hpp"
#include "services/game_config.hpp"

namespace qwel {
namespace {

using testing::count;
using testing::SimRun;

HeadlessConfig on(const char* platform, std::optional<double> record = std::nullopt) {
  HeadlessConfig c;
  c.platform = platformNamed(platform).value();
  c.record = record;
  return c;
}

std::vector<std::string> callsStarting(const SimRun& run, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& c : run.texts("call"))
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

std::vector<std::string> reports(std::initializer_list<int> percents) {
  const char* ids[] = {"15potions", "30potions", "50potions", "75potions", "99potions"};
  std::vector<std::string> out;
  int i = 0;
  for (int p : percents) out.push_back("gamecenter.report_achievement " + std::string(ids[i++]) + " " + std::to_string(p));
  return out;
}

TEST(GameCenter, AchievementPercentsComeFromTheRecordBeforeEachPotion) {
  SimRun run(on("ios", 14));
  run.script("win 15");
  auto sent = callsStarting(run, "gamecenter.report_achievement");
  ASSERT_EQ(sent.size(), 75u) << "five reports at every completed potion, signed in or not";
  EXPECT_EQ(std::vector<std::string>(sent.end() - 5, sent.end()), reports({93, 46, 28, 18, 14}))
      << "the potion that raises the record to 15 reports from 14";
  run.script("win 1");
  sent = callsStarting(run, "gamecenter.report_achievement");
  EXPECT_EQ(std::vector<std::string>(sent.end() - 5, sent.end()), reports({100, 50, 30, 20, 15}));

  SimRun thirty(on("ios", 30));
  thirty.script("win 1");
  EXPECT_EQ(callsStarting(thirty, "gamecenter.report_achievement"), reports({200, 100, 60, 40, 30}));
  SimRun zero(on("ios"));
  zero.script("win 1");
  EXPECT_EQ(callsStarting(zero, "gamecenter.report_achievement"), reports({0, 0, 0, 0, 0}));
}

TEST(GameCenter, SignInLoadsTheLocalScoreAndAdoptsItWhenAtLeastTheRecord) {
  struct Case {
    const char* answer;
    double record;
    bool written;
    double after;
  };
  const Case cases[] = {
      {"gc score 12", 9, true, 12},
      {"gc score 9", 9, true, 9},  // equal: written again
      {"gc score 5", 9, false, 9},
      {"gc noscore", 9, false, 9},
  };
  for (const Case& c : cases) {
    SimRun run(on("ios", c.record));
    run.script(std::string("gc auth\n") + c.answer);
    const auto console = run.texts("console");
    EXPECT_EQ(count(console, "LOGGATO"), 1) << c.answer;
    EXPECT_EQ(count(run.texts("call"), "gamecenter.load_scores qwel"), 1) << c.answer;
    const std::string write = "store.write record " + formatNumber(c.after);
    EXPECT_EQ(count(run.texts("call"), write), c.written ? 1 : 0) << c.answer;
    EXPECT_EQ(run.state()["record"], c.after) << c.answer;
    EXPECT_EQ(run.state()["labels"]["txtRecord"][1], labelText(c.after)) << c.answer;
    const bool loadLine = std::any_of(console.begin(), console.end(), [](auto& l) { return l.rfind("load ", 0) == 0; });
    EXPECT_EQ(loadLine, std::string(c.answer) != "gc noscore") << c.answer << ": no \"load \" line without a score";
  }
}

TEST(GameCenter, NotSupportedMeansNoSignInAndNothingSent) {
  HeadlessConfig c = on("ios", 3);
  c.gcSupported = false;
  SimRun run(c);
  run.script("gc auth\nwin 4\nmiss\nwait 1000\npress _gc");
  EXPECT_EQ(callsStarting(run, "gamecenter.authenticate").size(), 0u);
  EXPECT_FALSE(run.game()._logged);
  EXPECT_TRUE(callsStarting(run, "gamecenter.report_score").empty());
  EXPECT_TRUE(callsStarting(run, "gamecenter.show_leaderboard").empty());
  EXPECT_EQ(callsStarting(run, "gamecenter.report_achievement").size(), 20u) << "achievements are still reported";
}

TEST(PlayGames, UnlocksEveryMilestoneTheRecordHasReachedAtEveryPotion) {
  const auto& ids = gameConfig().playGamesAchievements;
  SimRun ninetyNine(on("android", 99));
  ninetyNine.script("win 2");
  const auto unlocks = callsStarting(ninetyNine, "playgames.unlock");
  ASSERT_EQ(unlocks.size(), 10u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(unlocks[i], "playgames.unlock " + ids[i]);
  SimRun thirty(on("android", 30));
  thirty.script("win 1");
  EXPECT_EQ(callsStarting(thirty, "playgames.unlock"),
            (std::vector<std::string>{"playgames.unlock " + ids[0], "playgames.unlock " + ids[1]}));
  SimRun zero(on("android"));
  zero.script("win 1");
  EXPECT_TRUE(callsStarting(zero, "playgames.unlock").empty());
}

TEST(PlayGames, TheLastEntryIsTheCandidateComparedAsANumber) {
  const std::string board = gameConfig().playGamesLeaderboard;
  SimRun run(on("android", 10));
  run.script("pg signin\npg scores " + board + " 20,15,9");
  EXPECT_EQ(run.state()["record"], 10) << "the candidate is 9";
  run.script("pg scores " + board + " 12");
  EXPECT_EQ(run.state()["record"], 12);
  EXPECT_EQ(run.state()["labels"]["txtRecord"], nlohmann::json::array({"12", "12"}));
  run.script("pg scores " + board + " 9\npg scores " + board + " -");
  EXPECT_EQ(run.state()["record"], 12) << "9 is less than 12 as numbers, whatever the text";
  const auto console = run.texts("console");
  EXPECT_EQ(count(console, "loggato"), 1);
  EXPECT_EQ(count(console, "Loaded 3 scores for board " + board), 1);
  EXPECT_EQ(count(console, "Loaded 0 scores for board " + board), 1);
  const std::vector<std::string> entry = {"Score: 20 (20)", "Rank: 1(1)", "Player: player1 (id=sim-1)", "Time: 0"};
  const auto first = std::find(console.begin(), console.end(), entry[0]);
  ASSERT_NE(first, console.end());
  EXPECT_EQ(std::vector<std::string>(first, first + 4), entry);
  EXPECT_EQ(count(run.texts("call"), "playgames.load_scores " + board + " alltime false"), 1);
}

TEST(PlayGames, DisplayTextsThatAreNotPlainNumbersChangeNothing) {
  SimRun run(on("android", 5));
  // Digit runs too long for a double, or long enough to have overflowed a
  // pattern matcher's stack, are not numbers either.
  const std::string tooBig(400, '9'), huge(100000, '7'), longFraction = "3." + std::string(100000, '1');
  for (const std::string& text :
       {std::string("1,234"), std::string("12 potions"), std::string(""), std::string("-7"), std::string("1e3"),
        std::string("0x10"), std::string("7."), std::string(".5"), std::string("1.2.3"), tooBig, huge}) {
    run.game().onScoresLoaded({"board", {{text, 1234, "1", 1, "p", "id", "t"}}});
    EXPECT_EQ(run.state()["record"], 5) << "'" << text.substr(0, 20) << "'";
  }
  run.game().onScoresLoaded({"board", {{longFraction, 3, "1", 1, "p", "id", "t"}}});
  EXPECT_EQ(run.state()["record"], 5) << "3.111... is below the record";
  run.game().onScoresLoaded({"board", {{"6.0", 6, "1", 1, "p", "id", "t"}}});
  EXPECT_EQ(run.state()["record"], 6);
}

TEST(PlayGames, DisplayTextsWithCommasComeAsAJsonArrayAndStayWholeInReplays) {
  const std::string board = gameConfig().playGamesLeaderboard;
  SimRun run(on("android", 5));
  run.script("pg signin\npg scores " + board + " [\"1,000\", \"12\"]");
  EXPECT_EQ(run.state()["record"], 12) << "the last entry, 12, is the candidate";
  EXPECT_EQ(count(run.texts("console"), "Score: 1,000 (1)"), 1);
  run.script("pg scores " + board + " [\"20\",\"1,000\"]");
  EXPECT_EQ(run.state()["record"], 12) << "\"1,000\" is not a plain number";
  // A command's text reads back as the same texts, whatever they hold.
  const std::vector<std::string> texts = {"1,000", "a b", "#1", "-", "", "12"};
  Command c{Command::Kind::PgScores, 0, board, 0, texts};
  const Script back = parseScript(commandText(c), "replay");
  ASSERT_EQ(back.commands.size(), 1u) << commandText(c);
  EXPECT_EQ(back.commands[0].texts, texts) << commandText(c);
  EXPECT_EQ(commandText({Command::Kind::PgScores, 0, board, 0, {"9", "12"}}), "pg scores " + board + " 9,12");
}

TEST(Submission, NewRecordsAreSentOnlyWhenSignedInAndNotLater) {
  const std::string board = gameConfig().playGamesLeaderboard;
  SimRun android(on("android"));
  android.script("win 1\npg signin\nwin 1");
  EXPECT_EQ(callsStarting(android, "playgames.submit_score"),
            std::vector<std::string>{"playgames.submit_score " + board + " 2"});
  SimRun ios(on("ios"));
  ios.script("win 1\ngc auth\nwin 1");
  EXPECT_EQ(callsStarting(ios, "gamecenter.report_score"), std::vector<std::string>{"gamecenter.report_score qwel 2"});
}

TEST(LeaderboardButton, DoesNothingBeforeSignInAndOpensTheServiceAfter) {
  const std::string board = gameConfig().playGamesLeaderboard;
  SimRun android(on("android"));
  android.script("miss\nwait 1000\npress _gc\nrelease _gc\npg signin\npress _gc\nrelease _gc");
  EXPECT_EQ(callsStarting(android, "playgames.show"),
            (std::vector<std::string>{"playgames.show_achievements", "playgames.show_leaderboard " + board}));
  SimRun ios(on("ios"));
  ios.script("miss\nwait 1000\npress _gc\nrelease _gc\ngc auth\npress _gc");
  EXPECT_EQ(callsStarting(ios, "gamecenter.show"), std::vector<std::string>{"gamecenter.show_leaderboard qwel"});
}

}  // namespace
}  // namespace qwel
