// The qwel-board binary's command line: usage, refusals, a connection
// string's password never shown, and the reviewer's command.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "board/board_store.hpp"
#include "board/sqlite_connection.hpp"
#include "support/child_process.hpp"
#include "test_folder.hpp"

namespace qwel::board_test {
namespace {

struct Ran {
  int status;
  std::string out, err;
};

Ran runBoard(const std::vector<std::string>& args) {
  const std::filesystem::path folder = test_support::freshTestFolder("qwel-board-cli");
  support::ChildLaunch launch;
  launch.argv = {QWEL_BOARD_BINARY};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.stdoutFile = (folder / "out").string();
  launch.stderrFile = (folder / "err").string();
  std::string why;
  auto child = support::ChildProcess::start(launch, why);
  EXPECT_TRUE(child) << why;
  if (!child) return {-1, "", ""};
  const std::optional<int> status = child->wait(std::chrono::seconds(30));
  EXPECT_TRUE(status) << "still running";
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  Ran r{status ? support::exitCodeOf(*status) : -1, read(folder / "out"), read(folder / "err")};
  std::filesystem::remove_all(folder);
  return r;
}

TEST(BoardBinary, RefusesBadCommandLinesWithUsage) {
  const Ran help = runBoard({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--postgres CONNINFO"), std::string::npos);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--listen", "8080"}, {"--listen", "127.0.0.1:70000"}, {"--threads", "0"}, {"--frobnicate"},
           {"--max-replay-bytes", "lots"}, {"--data-dir"}, {"--metrics-listen", "9464"},
           {"--address-connections", "0"}, {"--head-seconds", "-1"}}) {
    const Ran r = runBoard(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("qwel-board --help"), std::string::npos) << r.err;
  }
}

TEST(BoardBinary, NeverShowsTheDatabasePassword) {
  const Ran r = runBoard({"--postgres", "host=/nonexistent/qwel port=1 user=qwel password=hunter2secret dbname=qwel"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot open the database"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("user=qwel"), std::string::npos) << r.err;
  EXPECT_EQ((r.out + r.err).find("hunter2secret"), std::string::npos) << r.err;
  const Ran uri = runBoard({"--postgres", "postgresql://qwel:hunter2secret@localhost:1/qwel"});
  EXPECT_EQ(uri.status, 1);
  EXPECT_EQ((uri.out + uri.err).find("hunter2secret"), std::string::npos) << uri.err;
}

TEST(BoardBinary, TheReviewerListsClearsAndRejectsTheGamesUnderReview) {
  const std::filesystem::path folder = test_support::freshTestFolder("qwel-board-review");
  const std::string dir = folder.string();
  board::migrateSqlite(folder / "board.sqlite");
  board::BoardStore store([&] { return board::openSqlite(folder / "board.sqlite"); });
  const std::string ada(32, 'a'), ticket(32, 't');
  store.addPlayer(ada, std::string(64, '0'), 1'800'000'000);
  store.setName(ada, "Ada");
  store.addTicket({ticket, ada, 5, "android", 1'800'000'000, 1'800'600'000});
  ASSERT_TRUE(store.acceptReplay(*store.ticket(ticket), "seed 5\nplatform android\n", false,
                                 {{1, 40, true, "too tidy"}, {2, 900, true, "too long"}, {3, 7, false}},
                                 1'800'000'100));

  const Ran none = runBoard({"review", "list", "--data-dir", (folder / "none").string()});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("there is no board database in"), std::string::npos) << none.err;
  EXPECT_FALSE(std::filesystem::exists(folder / "none"));
  const Ran listed = runBoard({"review", "list", "--data-dir", dir});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const auto first = listed.out.find("900 potions by " + ada + " \"Ada\", ticket " + ticket + " game 2");
  const auto second = listed.out.find("40 potions");
  ASSERT_NE(first, std::string::npos) << listed.out;
  EXPECT_LT(first, second) << "best first";
  EXPECT_NE(listed.out.find("too long"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("recorded 2027-01-15T08:01:40Z"), std::string::npos) << listed.out;

  const std::vector<board::GameUnderReview> games = store.underReview(10);
  ASSERT_EQ(games.size(), 2u);
  const std::string big = std::to_string(games[0].id), small = std::to_string(games[1].id);
  EXPECT_EQ(runBoard({"review", "clear", big, "--data-dir", dir}).status, 0);
  EXPECT_EQ(runBoard({"review", "reject", small, "--data-dir", dir}).status, 0);
  const Ran again = runBoard({"review", "clear", small, "--data-dir", dir});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("game " + small + " is not under review"), std::string::npos) << again.err;
  EXPECT_EQ(store.standing(ada).best, 900);
  EXPECT_TRUE(store.underReview(10).empty());
  EXPECT_NE(runBoard({"review", "list", "--data-dir", dir}).out.find("No games under review"), std::string::npos);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"review"}, {"review", "approve", "1"}, {"review", "clear"}, {"review", "clear", "x1"}, {"review", "list", "3"}})
    EXPECT_EQ(runBoard(args).status, 2) << args.back();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qwel::board_test
