// The qwel-board binary's command line: usage, refusals, and a connection
// string's password never shown.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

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

}  // namespace
}  // namespace qwel::board_test
