// The record store survives being killed at any instant: a writer that saves
// ever higher records is killed (SIGKILL) at a random moment of its writing,
// again and again; after each kill the file must hold a whole record, at
// least the last one the writer saw flushed, and at most the one it was
// writing; no save may fail, and no killed writer's temporary may outlive the
// next opening of the store.
//
// QWEL_KILL_ROUNDS sets the number of kills (150 by default; `make soak`
// runs 10,000).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/filestore/file_store.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int rounds() {
  const char* v = std::getenv("QWEL_KILL_ROUNDS");
  return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : 150;
}

int temporariesIn(const fs::path& dir) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind("qwel.kvd.tmp-", 0) == 0) ++n;
  return n;
}

TEST(StoreKillTest, EverySurvivingFileHoldsAWholeRecentRecord) {
  const fs::path dir = fs::temp_directory_path() / ("qwel-kill-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path writerErrors = dir.string() + ".stderr";
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> lifeMicros(0, 5000);
  const int total = rounds();
  long long acknowledged = 0;  // the highest record any writer saw flushed
  int kills = 0, advanced = 0, torn = 0, lowered = 0, beyond = 0, stale = 0, caughtMidWrite = 0;
  const auto started = std::chrono::steady_clock::now();
  for (int round = 0; round < total; ++round) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, writerErrors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::string exe = QWEL_STORE_WRITER, arg = dir.string();
    char* argv[] = {exe.data(), arg.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // Once it is under way (its first record saved), kill it at a random
    // instant of its writing.
    std::string printed;
    char buf[4096];
    pollfd ready{out[0], POLLIN, 0};
    while (printed.find('\n') == std::string::npos && poll(&ready, 1, 20000) > 0) {
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      printed.append(buf, static_cast<std::size_t>(n));
    }
    ASSERT_NE(printed.find('\n'), std::string::npos) << "the writer saved nothing within 20 s";
    std::this_thread::sleep_for(std::chrono::microseconds(lifeMicros(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
    ++kills;
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) printed.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    // The last whole line is the last record the writer saw flushed.
    if (const auto end = printed.rfind('\n'); end != std::string::npos) {
      const auto previous = end == 0 ? std::string::npos : printed.rfind('\n', end - 1);
      const std::size_t begin = previous == std::string::npos ? 0 : previous + 1;
      const long long last = std::stoll(printed.substr(begin, end - begin));
      if (last > acknowledged) ++advanced;
      acknowledged = std::max(acknowledged, last);
    }

    if (temporariesIn(dir) > 0) ++caughtMidWrite;
    std::vector<std::string> warnings;
    qwel::FileStore store(dir / "qwel.kvd", [&](const std::string& w) { warnings.push_back(w); });
    stale += temporariesIn(dir);  // the opening removes a killed writer's temporary
    const std::optional<double> record = store.read("record");
    if (!warnings.empty() || !record) {
      ++torn;
      ADD_FAILURE() << "round " << round << ": " << (warnings.empty() ? "the file holds no record" : warnings.front());
      continue;
    }
    if (*record < static_cast<double>(acknowledged)) ++lowered;
    if (*record > static_cast<double>(acknowledged) + 1) ++beyond;
    acknowledged = static_cast<long long>(*record);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::ifstream errors(writerErrors);
  std::ostringstream errorText;
  errorText << errors.rdbuf();
  int failedSaves = 0;
  for (std::size_t at = 0; (at = errorText.str().find("could not save", at)) != std::string::npos; ++at) ++failedSaves;
  std::cout << kills << " kills in " << seconds << " s: " << torn << " torn, " << lowered << " lowered, " << stale
            << " stale temporaries, " << failedSaves << " failed saves (" << caughtMidWrite
            << " kills left a temporary for the next opening to remove)\n";
  EXPECT_EQ(kills, total);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(lowered, 0) << "a flushed record was lost";
  EXPECT_EQ(beyond, 0) << "a record appeared that no writer was writing";
  EXPECT_EQ(stale, 0);
  EXPECT_EQ(failedSaves, 0) << errorText.str().substr(0, 2000);
  EXPECT_GT(advanced, total * 14 / 15) << "the writers hardly wrote between their kills";
  // Nothing but the store and its lock stays beside it.
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "qwel.kvd" || name == "qwel.kvd.lock") << name;
  }
  fs::remove_all(dir);
  fs::remove(writerErrors);
}

}  // namespace
