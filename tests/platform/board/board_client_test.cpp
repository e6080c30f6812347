// The board client against a small board served in the test: the player
// made once and kept private, tickets (a spare for the next run, a short
// wait, else an unranked session), replays posted, queued through an
// outage and landing when the board is back, refusals and broken files set
// aside with a message, and nothing lost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "../../test_folder.hpp"
#include "fake_board.hpp"
#include "platform/board/board_client.hpp"

namespace qwel::board {
namespace {

namespace fs = std::filesystem;
using testing::FakeBoard;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned modeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

constexpr std::int64_t kNow = 1798070400;  // 2026-12-24T00:00:00Z

// One run of the game's client over a data folder: a client, its folder and
// the clock its retries keep.
struct GameRun {
  GameRun(const fs::path& data, const std::string& url, std::vector<std::string>& warnings,
      const std::string& platform = "android")
      : folder(data, url, [&warnings](const std::string& w) { warnings.push_back(w); }),
        client(http, folder, url, platform, [&warnings](const std::string& w) { warnings.push_back(w); },
               Clocks{[this] { return steadyMs; }, [] { return kNow; }}) {}

  // Polls as frames do until done() holds (at most 10 s).
  bool until(const std::function<bool()>& done) {
    return testing::pollUntil(
        [this] {
          client.poll();
          http.waitFor(10);
        },
        done);
  }

  std::int64_t steadyMs = 0;
  HttpClient http;
  BoardFolder folder;
  BoardClient client;
};

class BoardClientTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = test_support::freshTestFolder("qwel-board-client"); }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
  fs::path boardFolder(const std::string& url) { return dir / "board" / folderNameFor(url); }
  std::string said() const { return testing::joined(warnings); }

  fs::path dir;
  std::vector<std::string> warnings;
};

TEST_F(BoardClientTest, AFirstRunRegistersPlaysOnTheBoardsSeedAndKeepsASpareForTheNext) {
  FakeBoard board;
  {
    GameRun run(dir, board.url(), warnings);
    const auto ticket = run.client.openSession(1500);
    ASSERT_TRUE(ticket) << said();
    EXPECT_EQ(ticket->seed, FakeBoard::kSeedBase + 1);
    EXPECT_TRUE(run.client.ranked());
    // In the background: the next run's ticket.
    ASSERT_TRUE(run.until([&] { return run.folder.hasSpare("android"); }));
  }
  EXPECT_EQ(board.registrations(), 1);
  EXPECT_EQ(board.ticketsGiven(), 2);
  // The token is the player's alone: its file and folder are no one else's.
  const fs::path player = boardFolder(board.url()) / "player.json";
  EXPECT_EQ(modeOf(player), 0600u);
  EXPECT_EQ(modeOf(boardFolder(board.url())), 0700u);
  EXPECT_NE(slurp(player).find("secret-token-1"), std::string::npos);

  // The next run starts on the spare at once, even with the board away, and
  // registers nobody new.
  const int port = board.port();
  board.stop();
  const auto start = std::chrono::steady_clock::now();
  GameRun next(dir, board.url(), warnings);
  const auto ticket = next.client.openSession(1500);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "waited with a spare at hand";
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->id, "t2");
  EXPECT_EQ(ticket->seed, FakeBoard::kSeedBase + 2);
  EXPECT_FALSE(next.folder.hasSpare("android")) << "a spare is used once";
  board.start(port);
  EXPECT_EQ(board.registrations(), 1);
  for (const std::string& w : warnings) EXPECT_EQ(w.find("secret-token"), std::string::npos) << w;
}

TEST_F(BoardClientTest, TheSessionsReplayLandsAndALongerOneReplacesItInTheQueue) {
  FakeBoard board;
  GameRun run(dir, board.url(), warnings);
  const auto ticket = run.client.openSession(1500);
  ASSERT_TRUE(ticket) << said();
  const std::string first = "seed 4001\nplatform android\nwait 100\npress\nwait 50\nrelease\n";
  const std::string longer = first + "wait 70\npress\nwait 20\nrelease\n";
  run.client.submit(first);
  // Kept before it is sent.
  const fs::path queued = boardFolder(board.url()) / "queue" / (ticket->id + ".json");
  ASSERT_TRUE(fs::exists(queued));
  EXPECT_NE(slurp(queued).find("wait 100"), std::string::npos);
  run.client.poll();  // on its way
  run.client.submit(longer);  // the next game over, before the first answer
  ASSERT_TRUE(run.until([&] { return run.client.queued() == 0; })) << said();
  EXPECT_FALSE(fs::exists(queued));
  const auto posts = board.posts();
  ASSERT_FALSE(posts.empty());
  EXPECT_EQ(posts.back().ticket, ticket->id);
  EXPECT_EQ(posts.back().replay, longer) << "the replay goes exactly as the game wrote it";
  EXPECT_EQ(run.client.verified().best, 2.0);
  EXPECT_EQ(run.client.verified().rank, 1);
  // The same replay again is not sent again.
  run.client.submit(longer);
  EXPECT_EQ(run.client.queued(), 0u);
  EXPECT_TRUE(warnings.empty()) << said();
}

// Each game over posts what the session adds, carrying on the replay the
// board acknowledged; a board whose accepted replay has moved on gets the
// whole replay instead.
TEST_F(BoardClientTest, ASessionsLaterPostsCarryOnWhatTheBoardAcknowledged) {
  FakeBoard board;
  board.reviewFrom = 3;
  GameRun run(dir, board.url(), warnings);
  const auto ticket = run.client.openSession(1500);
  ASSERT_TRUE(ticket) << said();
  const std::string one = "seed 4001\nplatform android\nwait 100\npress\nwait 50\nrelease\nwait 900\n";
  const std::string two = "seed 4001\nplatform android\nwait 100\npress\nwait 50\nrelease\nwait 1000\nclick cmdNuovo\n"
                          "wait 90\npress\nwait 40\nrelease\nwait 30\n";
  const std::string three = two + "wait 12\npress\nwait 30\nrelease\n";
  auto landed = [&](const std::string& replay) {
    run.client.submit(replay);
    return run.until([&] { return run.client.queued() == 0; });
  };
  ASSERT_TRUE(landed(one)) << said();
  ASSERT_TRUE(landed(two)) << said();
  std::vector<FakeBoard::Post> posts = board.posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].sent, one) << "the first post is the whole replay";
  EXPECT_EQ(posts[1].replay, two);
  EXPECT_EQ(posts[1].sent, "wait 1000\nclick cmdNuovo\nwait 90\npress\nwait 40\nrelease\nwait 30\n")
      << "the second only what it adds, from the first's last shared line";

  board.moveRevisionsOn();
  ASSERT_TRUE(landed(three)) << said();
  posts = board.posts();
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(posts[2].sent, three) << "refused as a continuation, it went whole";
  // The board kept that game (of 3) under review: the player is told.
  EXPECT_EQ(run.client.verified().underReview, std::vector<double>{3});
  ASSERT_EQ(warnings.size(), 1u) << said();
  EXPECT_NE(warnings[0].find("game of 3 potions under review"), std::string::npos) << warnings[0];
}

TEST_F(BoardClientTest, ThroughAnOutageTheReplayIsRetriedWithBackoffAndLandsWhenTheBoardIsBack) {
  FakeBoard board;
  const std::string replay = "seed 4001\nplatform android\npress\nwait 50\nrelease\n";
  {
    GameRun run(dir, board.url(), warnings);
    ASSERT_TRUE(run.client.openSession(1500));
    ASSERT_TRUE(run.until([&] { return run.folder.hasSpare("android"); }));
    board.setMode(FakeBoard::Mode::Failing);
    run.client.submit(replay);
    ASSERT_TRUE(run.until([&] { return board.posts().empty() && run.client.queued() == 1; }));
    // The board fails: not again at once, but after the backoff.
    for (int i = 0; i < 20; ++i) {
      run.client.poll();
      run.http.waitFor(5);
    }
    board.setMode(FakeBoard::Mode::Normal);
    run.client.poll();
    run.http.waitFor(200);
    EXPECT_TRUE(board.posts().empty()) << "retried before its backoff";
    run.steadyMs += 2000;
    ASSERT_TRUE(run.until([&] { return run.client.queued() == 0; })) << said();
    ASSERT_EQ(board.posts().size(), 1u);
  }
  // Nothing listening at exit: the replay stays queued for the next start.
  const int port = board.port();
  {
    GameRun run(dir, board.url(), warnings);
    ASSERT_TRUE(run.client.openSession(1500)) << "the spare needs no board";
    board.stop();
    run.client.submit(replay + "wait 10\npress\nwait 5\nrelease\n");
    run.client.drain(300);
    EXPECT_EQ(run.client.queued(), 1u);
  }
  // The board back, the next start sends it.
  board.start(port);
  GameRun later(dir, board.url(), warnings);
  EXPECT_EQ(later.client.queued(), 0u);
  ASSERT_TRUE(later.client.openSession(1500));
  EXPECT_EQ(later.client.queued(), 1u);
  ASSERT_TRUE(later.until([&] { return later.client.queued() == 0; })) << said();
  EXPECT_EQ(board.posts().back().replay, replay + "wait 10\npress\nwait 5\nrelease\n");
  EXPECT_EQ(board.bestOf("p1"), 2.0);
}

TEST_F(BoardClientTest, AQueuedReplayFromAnEarlierRunLandsAtTheNextStart) {
  FakeBoard board;
  const std::string replay = "seed 4001\nplatform android\npress\nwait 50\nrelease\nwait 9\npress\nrelease\n";
  std::string ticket;
  {
    GameRun run(dir, board.url(), warnings);
    ticket = run.client.openSession(1500)->id;
    ASSERT_TRUE(run.until([&] { return run.folder.hasSpare("android"); }));
    board.setMode(FakeBoard::Mode::Failing);
    run.client.submit(replay);
    run.client.drain(500);
    ASSERT_EQ(run.client.queued(), 1u);
  }
  board.setMode(FakeBoard::Mode::Normal);
  GameRun next(dir, board.url(), warnings);
  ASSERT_TRUE(next.client.openSession(1500));
  EXPECT_EQ(next.client.queued(), 1u);
  ASSERT_TRUE(next.until([&] { return next.client.queued() == 0; })) << said();
  const auto posts = board.posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].ticket, ticket);
  EXPECT_EQ(posts[0].replay, replay);
  EXPECT_TRUE(warnings.empty()) << said();
}

TEST_F(BoardClientTest, ARefusedReplayAndABrokenQueueFileAreSetAsideWithAMessageAndKept) {
  FakeBoard board;
  GameRun run(dir, board.url(), warnings);
  const fs::path queue = boardFolder(board.url()) / "queue";
  fs::create_directories(queue);
  std::ofstream(queue / "t9.json") << "{\"ticket\": \"t9\", \"replay\": ";  // cut off mid-write by hand
  std::ofstream(queue / "other.json") << "{\"ticket\": \"t1\", \"replay\": \"press\\n\"}";  // not its own name
  const auto ticket = run.client.openSession(1500);
  ASSERT_TRUE(ticket);
  EXPECT_EQ(run.client.queued(), 0u);
  EXPECT_TRUE(fs::exists(queue / "t9.json.unreadable"));
  EXPECT_EQ(slurp(queue / "t9.json.unreadable"), "{\"ticket\": \"t9\", \"replay\": ");
  EXPECT_TRUE(fs::exists(queue / "other.json.unreadable"));
  EXPECT_NE(said().find("t9.json"), std::string::npos) << said();

  // The board refuses this session's replay for good: kept apart, and said.
  warnings.clear();
  board.setMode(FakeBoard::Mode::Refusing);
  run.client.submit("seed 4001\nplatform android\npress\nrelease\n");
  ASSERT_TRUE(run.until([&] { return run.client.queued() == 0; }));
  const fs::path refused = boardFolder(board.url()) / "refused" / (ticket->id + ".json");
  ASSERT_TRUE(fs::exists(refused)) << said();
  EXPECT_NE(slurp(refused).find("press\\nrelease"), std::string::npos);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("refused: expired"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find(refused.string()), std::string::npos) << warnings[0];
}

TEST_F(BoardClientTest, WithoutATimelyTicketTheSessionIsUnrankedSaysSoOnceAndALateTicketIsTheNextRunsSpare) {
  struct Case {
    const char* what;
    FakeBoard::Mode mode;
    int delayMs;
    const char* says;
  };
  const Case cases[] = {
      {"slow", FakeBoard::Mode::Normal, 1000, "did not answer within 1500 ms"},
      {"failing", FakeBoard::Mode::Failing, 0, "refused: unavailable"},
      {"garbled", FakeBoard::Mode::Garbled, 0, "malformed"},
      // An answer larger than any the protocol has is cut off, not held.
      {"huge", FakeBoard::Mode::Huge, 0, "the answer is larger than 1024 KiB"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir / "board");
    warnings.clear();
    FakeBoard board;
    board.setMode(c.mode);
    board.setDelayMs(c.delayMs);
    GameRun run(dir, board.url(), warnings);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(run.client.openSession(1500)) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500)) << c.what;
    ASSERT_EQ(warnings.size(), 1u) << c.what << ": " << said();
    EXPECT_NE(warnings[0].find("this session is not ranked"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(c.says), std::string::npos) << c.what << ": " << warnings[0];
    run.client.submit("press\nrelease\n");
    EXPECT_EQ(run.client.queued(), 0u) << "an unranked session posts nothing";
    if (c.mode == FakeBoard::Mode::Normal) {
      EXPECT_TRUE(run.until([&] { return run.folder.hasSpare("android"); })) << "the late ticket is kept";
    }
  }
  // Nothing listening at all.
  int closed = 0;
  {
    FakeBoard gone;
    closed = gone.port();
  }
  warnings.clear();
  GameRun run(dir, "http://127.0.0.1:" + std::to_string(closed), warnings);
  EXPECT_FALSE(run.client.openSession(1500));
  EXPECT_EQ(warnings.size(), 1u) << said();
}

TEST_F(BoardClientTest, WithoutAUsableLibcurlTheSessionIsUnrankedAndSaysWhyOnce) {
  struct Case {
    const char* library;
    const char* says;
  };
  const Case cases[] = {
      {"libcurl-not-here.so.4", "libcurl cannot be loaded (libcurl-not-here.so.4"},
      {"libm.so.6", "libm.so.6 is not libcurl (it has no curl_version_info)"},
  };
  const std::string url = "http://127.0.0.1:9/";
  for (const Case& c : cases) {
    warnings.clear();
    std::unique_ptr<HttpClient> http;
    EXPECT_NO_THROW(http = openBoardHttp(url, c.library, [&](const std::string& w) { warnings.push_back(w); }));
    EXPECT_EQ(http, nullptr) << c.library;
    ASSERT_EQ(warnings.size(), 1u) << c.library << ": " << said();
    EXPECT_NE(warnings[0].find("this session is not ranked on the board " + url + ": "), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
  }
  warnings.clear();
  EXPECT_NE(openBoardHttp(url, kCurlLibrary, [&](const std::string& w) { warnings.push_back(w); }), nullptr);
  EXPECT_TRUE(warnings.empty()) << said();
}

TEST_F(BoardClientTest, AnExpiredSpareOrOneForTheOtherPlatformIsNotPlayedOn) {
  FakeBoard board;
  GameRun first(dir, board.url(), warnings);
  ASSERT_TRUE(first.client.openSession(1500));
  ASSERT_TRUE(first.until([&] { return first.folder.hasSpare("android"); }));
  // The spare runs out a minute from now: too soon for a session.
  SpareTicket spare = *first.folder.takeSpare("android");
  spare.ticket.expiresAt = "2026-12-24T00:01:00Z";
  spare.fetchedAt = kNow - 86400;
  first.folder.saveSpare(spare);
  GameRun ios(dir, board.url(), warnings, "ios");
  const auto onIos = ios.client.openSession(1500);
  ASSERT_TRUE(onIos);
  EXPECT_EQ(onIos->platform, "ios");
  EXPECT_TRUE(ios.folder.hasSpare("android")) << "the other platform's spare is left for its run";
  GameRun second(dir, board.url(), warnings);
  const auto ticket = second.client.openSession(1500);
  ASSERT_TRUE(ticket);
  EXPECT_NE(ticket->id, spare.ticket.id);

  // A spare is taken once: another copy of the game finds none.
  spare.ticket.expiresAt = "2099-01-01T00:00:00Z";
  ASSERT_TRUE(first.folder.saveSpare(spare));
  BoardFolder other(dir, board.url(), [](const std::string&) {});
  EXPECT_TRUE(first.folder.takeSpare("android"));
  EXPECT_FALSE(other.takeSpare("android"));
}

// A spare ticket file is read as strictly as the board's answer it was: a
// damaged one is set aside as it is, with a message, and the session plays
// on a fresh ticket rather than on a wrong seed.
TEST_F(BoardClientTest, ADamagedSpareTicketIsSetAsideWithAMessageAndNotPlayedOn) {
  FakeBoard board;
  auto spare = [](const std::string& seed, const std::string& fetchedAt = "1798000000",
                  const std::string& expires = "\"2099-01-01T00:00:00Z\"") {
    return R"({"ticket": "t77", "seed": )" + seed + R"(, "platform": "android", "expires_at": )" + expires +
           R"(, "fetched_at": )" + fetchedAt + "}";
  };
  const std::vector<std::pair<const char*, std::string>> damaged{
      {"a seed past 32 bits", spare("4294967297")},
      {"a negative seed", spare("-1")},
      {"a fraction", spare("1.9")},
      {"a boolean", spare("true")},
      {"a seed of 1e10", spare("1e10")},
      {"a seed as text", spare("\"5\"")},
      {"no seed", R"({"ticket": "t77", "platform": "android", "expires_at": "2099-01-01T00:00:00Z", "fetched_at": 1})"},
      {"a fetch time of 1e300", spare("5", "1e300")},
      {"a fetch time past the year 3000", spare("5", "99999999999999")},
      {"a fetch time after the ticket ran out", spare("5", "4102444801")},
      {"an expiry that is no time", spare("5", "1798000000", "\"soon\"")},
      {"no JSON", "seed 5\n"},
  };
  const fs::path file = boardFolder(board.url()) / "spare-ticket-android.json";
  for (const auto& [what, text] : damaged) {
    fs::remove_all(dir);
    warnings.clear();
    {
      GameRun first(dir, board.url(), warnings);  // makes the player and the folder
      ASSERT_TRUE(first.client.openSession(1500));
    }
    fs::remove(file);
    { std::ofstream(file) << text; }
    warnings.clear();
    GameRun run(dir, board.url(), warnings);
    const auto ticket = run.client.openSession(1500);
    ASSERT_TRUE(ticket) << what << ": " << said();
    EXPECT_NE(ticket->id, "t77") << what;
    ASSERT_EQ(warnings.size(), 1u) << what << ": " << said();
    EXPECT_NE(warnings[0].find("spare ticket " + file.string() + " cannot be played on"), std::string::npos)
        << what << ": " << warnings[0];
    EXPECT_EQ(slurp(file.string() + ".unreadable"), text) << what << ": kept as it was";
  }
  // A sound one is played on.
  fs::remove(file.string() + ".unreadable");
  { std::ofstream(file) << spare("4294967295"); }
  GameRun run(dir, board.url(), warnings);
  const auto ticket = run.client.openSession(1500);
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->id, "t77");
  EXPECT_EQ(ticket->seed, 4294967295u);
}

TEST_F(BoardClientTest, APlayerTheBoardNoLongerKnowsIsSetAsideAndANewOneMade) {
  FakeBoard board;
  {
    GameRun run(dir, board.url(), warnings);
    ASSERT_TRUE(run.client.openSession(1500));
  }
  board.forgetPlayers();
  GameRun next(dir, board.url(), warnings);
  const auto ticket = next.client.openSession(1500);
  ASSERT_TRUE(ticket) << said();
  ASSERT_TRUE(next.client.credentials());
  EXPECT_EQ(next.client.credentials()->player, "p1") << "the board's new first player";
  ASSERT_EQ(warnings.size(), 1u) << said();
  EXPECT_NE(warnings[0].find("no longer knows the player p1"), std::string::npos) << warnings[0];
  const fs::path kept = boardFolder(board.url()) / "player.json.unreadable";
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_NE(slurp(kept).find("secret-token-1"), std::string::npos);
  EXPECT_EQ(warnings[0].find("secret-token"), std::string::npos);
}

TEST(BoardTimeTest, ReadsUtcTimesAndRefusesOthers) {
  EXPECT_EQ(parseUtc("2026-12-24T00:00:00Z"), kNow);
  EXPECT_EQ(parseUtc("2026-12-24T00:00:01.250Z"), kNow + 1);
  EXPECT_EQ(parseUtc("2026-12-24T00:00:00+00:00"), kNow);
  for (const char* bad : {"", "2026-12-24", "2026-12-24T00:00:00", "2026-12-24T00:00:00+01:00", "2026-13-01T00:00:00Z",
                          "2026-12-24T00:00:00Zjunk", "2026-12-24 00:00:00Z"})
    EXPECT_FALSE(parseUtc(bad)) << bad;
}

}  // namespace
}  // namespace qwel::board
