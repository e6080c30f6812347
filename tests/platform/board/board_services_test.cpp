// The board as the game's service in a whole game on the sim front end: the
// player's verified best reaches the game as a recorded answer, and the
// leaderboard button shows the online board with names, ranks and the
// player's own row marked, or this device's scores when the board is away.
#include <fstream>

#include "../../game/sim_run.hpp"
#include "../../session/test_front.hpp"
#include "../../test_folder.hpp"
#include "app/host/input_event.hpp"
#include "fake_board.hpp"
#include "platform/board/board_services.hpp"
#include "platform/local/local_service_set.hpp"
#include "services/game_config.hpp"

namespace qwel::board {
namespace {

namespace fs = std::filesystem;
using qwel::testing::FakeBoard;
using qwel::testing::SimRun;

TEST(BoardLinesTest, TheTopRowsThenTheGapAndThePlayersNeighboursWithTheOwnRowMarked) {
  auto entry = [](long rank, const char* id, const char* name, double score) { return BoardEntry{rank, id, name, score}; };
  std::vector<BoardEntry> top;
  for (long r = 1; r <= 10; ++r) top.push_back(entry(r, ("r" + std::to_string(r)).c_str(), "Rival", 100.0 - static_cast<double>(r)));
  struct Case {
    const char* what;
    BoardView view;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"among the top",
       {{entry(1, "a", "Ada", 12), entry(2, "me", "", 1), entry(3, "b3c4d5e6f7", "", 0)}, {}, 3},
       {"1.  Ada  12 potions", "> 2.  Player me (you)  1 potion", "3.  Player b3c4  0 potions"}},
      // A long name is cut to fit the row, never inside a character.
      {"a long name",
       {{entry(1, "a", "Bartholomew the Brewer", 9), entry(2, "b", "\u00c9l\u00e9onore-\u00c9milie", 8)}, {}, 2},
       {"1.  Bartholomew ..  9 potions", "2.  \u00c9l\u00e9onore-\u00c9mi..  8 potions"}},
      {"below the top",
       {top, {entry(40, "r39", "Bo", 5), entry(41, "me", "Me", 4), entry(42, "r41", "Cy", 3)}, 90},
       {"1.  Rival  99 potions", "2.  Rival  98 potions", "3.  Rival  97 potions", "4.  Rival  96 potions",
        "5.  Rival  95 potions", "6.  Rival  94 potions", "...", "40.  Bo  5 potions", "> 41.  Me (you)  4 potions",
        "42.  Cy  3 potions"}},
      {"an empty board", {{}, {}, 0}, {"No scores yet."}},
  };
  for (const Case& c : cases) EXPECT_EQ(boardLines(c.view, "me", 10), c.lines) << c.what;
}

// A game whose game service is the board over the local stand-ins, as on
// the desktop with a board configured: the session composes them.
class BoardGame : public ::testing::Test {
 protected:
  void SetUp() override { dir = test_support::freshTestFolder("qwel-board-game"); }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }

  // A ranked session's client: the player and the ticket, from the board at url.
  void openClient(const std::string& url, PlatformKind platform = PlatformKind::Android) {
    folder = std::make_unique<BoardFolder>(dir, url, warn());
    client = std::make_unique<BoardClient>(http, *folder, url, platform == PlatformKind::Ios ? "ios" : "android", warn());
    ASSERT_TRUE(client->openSession(1500)) << said();
  }
  LocalServices services() {
    return LocalServices{dir, dir / "Pictures", &clipboard, [] { return std::string("2026-12-24"); }, nullptr,
                         client.get()};
  }
  void start(const std::string& url, PlatformKind platform = PlatformKind::Android) {
    openClient(url, platform);
    HeadlessConfig c;
    c.seed = FakeBoard::kSeedBase + 1;
    c.platform = platform;
    c.local = services();
    run = std::make_unique<SimRun>(c);
    run->session().host().onRecord = [this](const InputEvent& e) { heard.push_back(e); };
  }
  LocalServiceSet& local() { return run->session().session().local(); }
  // Frames: the board's answers come in, each at the present instant.
  bool answered(const std::function<bool()>& done) {
    return qwel::testing::pollUntil(
        [this] {
          client->poll();
          http.waitFor(10);
        },
        done);
  }
  std::function<void(const std::string&)> warn() {
    return [this](const std::string& w) { warnings.push_back(w); };
  }
  std::string said() const { return qwel::testing::joined(warnings); }

  fs::path dir;
  std::vector<std::string> warnings;
  struct : Clipboard {
    bool setText(std::string_view) override { return true; }
  } clipboard;
  HttpClient http;
  std::unique_ptr<BoardFolder> folder;
  std::unique_ptr<BoardClient> client;
  std::unique_ptr<SimRun> run;
  std::vector<InputEvent> heard;
};

TEST_F(BoardGame, TheVerifiedBestIsAdoptedAsARecordedAnswerAndTheButtonShowsTheOnlineBoard) {
  FakeBoard board;
  board.addRival("r1", "Ada", 7);
  start(board.url());
  // The player's verified best on the board, from an earlier session.
  client->submit("seed 4001\nplatform android\n" + std::string("press\nrelease\n").append("press\nrelease\n"));
  ASSERT_TRUE(answered([&] { return client->queued() == 0; })) << said();
  ASSERT_EQ(client->verified().best, 2.0);

  run->script("wait 900");  // signed in by the stand-in; the board is asked for the best
  ASSERT_TRUE(run->game()._logged);
  ASSERT_TRUE(answered([&] { return run->game().record() == 2.0; })) << run->output();
  const auto scores = std::find_if(heard.begin(), heard.end(), [](const InputEvent& e) { return e.kind == InputEvent::Kind::PgScores; });
  ASSERT_NE(scores, heard.end()) << "the board's answer passed the host, so the replay holds it";
  ASSERT_TRUE(scores->scores);
  ASSERT_EQ(scores->scores->entries.size(), 1u);
  EXPECT_EQ(scores->scores->entries[0].displayScore, "2");
  EXPECT_EQ(scores->scores->entries[0].rank, 2);

  run->script("miss\nwait 1500\npress _gc\nrelease _gc");
  ASSERT_TRUE(local().screens->showing());
  EXPECT_EQ(local().screens->topText(), (std::vector<std::string>{"QWEL board (online)", "Loading..."}))
      << "the card shows at the press, before the answer";
  ASSERT_TRUE(answered([&] { return local().screens->topText().size() == 3; }));
  EXPECT_EQ(local().screens->topText(),
            (std::vector<std::string>{"QWEL board (online)", "1.  Ada  7 potions", "> 2.  Player p1 (you)  2 potions"}));
  EXPECT_EQ(run->el("localScreen.row2").text(), "> 2.  Player p1 (you)  2 potions");
  EXPECT_FALSE(run->el("localScreen.badge").visible()) << "not a card of this device";
  // The achievements, asked for first, lie below: the board's verified ones.
  run->script("click localScreen.close");
  EXPECT_EQ(local().screens->topText().at(0), "Achievements (online)");
  EXPECT_EQ(local().screens->topText().at(1), "Mix 15 potions   not yet");

  // The board away: the card says so and shows this device's scores.
  board.stop();
  run->script("click localScreen.close\npress _gc\nrelease _gc");
  ASSERT_TRUE(answered([&] { return local().screens->topText().at(0) != "QWEL board (online)"; }));
  EXPECT_EQ(local().screens->topText().at(0), "Leaderboard (local)");
  EXPECT_EQ(local().screens->topText().at(1), "The board cannot be reached; this device's scores:");
  EXPECT_TRUE(run->el("localScreen.badge").visible());
}

TEST_F(BoardGame, AGameTheBoardKeepsForReviewShowsOnTheCardAsUnderReview) {
  FakeBoard board;
  board.addRival("r1", "Ada", 7);
  board.reviewFrom = 3;
  start(board.url());
  client->submit("seed 4001\nplatform android\n" + std::string("press\nrelease\n").append("press\nrelease\n"));
  ASSERT_TRUE(answered([&] { return client->queued() == 0; })) << said();
  client->submit("seed 4001\nplatform android\n" + std::string("press\nrelease\n").append("press\nrelease\npress\nrelease\n"));
  ASSERT_TRUE(answered([&] { return client->queued() == 0; })) << said();
  run->script("wait 900\nmiss\nwait 1500\npress _gc\nrelease _gc");
  ASSERT_TRUE(answered([&] { return local().screens->topText().size() > 2; }));
  EXPECT_EQ(local().screens->topText(), (std::vector<std::string>{"QWEL board (online)", "1.  Ada  7 potions",
                                                                "> 2.  Player p1 (you)  2 potions",
                                                                "3 potions: under review"}));
}

TEST_F(BoardGame, OnTheIosSideTheLeaderboardQueryLoadsTheVerifiedBestAndTheButtonShowsTheOnlineBoard) {
  FakeBoard board;
  start(board.url(), PlatformKind::Ios);
  client->submit("seed 4001\nplatform ios\npress\nrelease\npress\nrelease\npress\nrelease\n");
  ASSERT_TRUE(answered([&] { return client->queued() == 0; })) << said();
  run->script("wait 900");
  ASSERT_TRUE(answered([&] { return run->game().record() == 3.0; })) << run->output();
  EXPECT_EQ(qwel::testing::count(run->texts("console"), "load 3"), 1);
  const bool recorded = std::any_of(heard.begin(), heard.end(), [](const InputEvent& e) {
    return e.kind == InputEvent::Kind::GcScore && e.number == 3;
  });
  EXPECT_TRUE(recorded) << "the query's answer passed the host, so the replay holds it";
  run->script("miss\nwait 1500\npress _gc\nrelease _gc");
  ASSERT_TRUE(answered([&] { return local().screens->topText().at(1) != "Loading..."; }));
  EXPECT_EQ(local().screens->topText(), (std::vector<std::string>{"QWEL board (online)", "> 1.  Player p1 (you)  3 potions"}));
  run->script("click localScreen.close");
  EXPECT_FALSE(local().screens->showing()) << "no achievements card on the iOS side";
}

TEST_F(BoardGame, EachGameOverPostsTheSessionsReplaySoFar) {
  FakeBoard board;
  openClient(board.url());
  qwel::testing::TestFront f;
  const Script script = parseScript("wait 1000\nmiss\nwait 3000\nagain\nwin 1\nmiss\nwait 500\n", "test");
  SessionPlan plan;
  plan.seed = FakeBoard::kSeedBase + 1;
  plan.keepReplay = true;
  plan.script = &script;
  plan.scriptName = "test";
  plan.assets = QWEL_TEST_ASSET_DIR;
  plan.services = services();
  Session session(f.front(), plan);
  // The replay as it stood at each game over.
  struct Overs final : GameEvents {
    Session* session = nullptr;
    std::vector<std::string> replays;
    void gameOver(const GameOver&) override { replays.push_back(session->replayText().value()); }
  } overs;
  overs.session = &session;
  session.host().observe(overs);
  session.start();
  for (Micros t = 0; session.scriptRunning(); t += kMicrosPerSecond / 60) {
    session.feedScript(t);
    session.advance(t);
    if (overs.replays.empty()) {
      EXPECT_EQ(client->queued(), 0u) << "nothing is posted before a game over";
    }
  }
  ASSERT_EQ(overs.replays.size(), 2u);
  ASSERT_TRUE(answered([&] { return client->queued() == 0 && !board.posts().empty(); })) << said();
  // Posts of one ticket may be folded into its longest; the last is the second game over's.
  for (const FakeBoard::Post& p : board.posts())
    EXPECT_NE(std::find(overs.replays.begin(), overs.replays.end(), p.replay), overs.replays.end()) << p.replay;
  EXPECT_EQ(board.posts().back().replay, overs.replays.back());
  session.host().unobserve(overs);
}

}  // namespace
}  // namespace qwel::board
