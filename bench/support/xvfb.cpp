#include "support/xvfb.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace qwel::support {

std::unique_ptr<PrivateXvfb> PrivateXvfb::start(std::string& why, const std::string& screen) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    why = std::string("pipe: ") + std::strerror(errno);
    return nullptr;
  }
  // Xvfb writes the display number on descriptor 3, the pipe's write end; its
  // own streams go to /dev/null, so that it never holds its starter's output.
  // SIGTERM when its starter dies lets it remove its lock and socket.
  ChildLaunch launch;
  launch.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  launch.handOver = fds[1];
  launch.deathSignal = SIGTERM;
  std::unique_ptr<ChildProcess> server = ChildProcess::start(launch, why);
  close(fds[1]);
  if (!server) {
    close(fds[0]);
    return nullptr;
  }
  // The number comes once it accepts connections; a loaded machine may take a while.
  constexpr int kStartMs = 60000;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
  std::string number;
  while (number.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    server->stop(SIGTERM, std::chrono::seconds(10));
    why = "Xvfb did not start (no display number within " + std::to_string(kStartMs / 1000) + " s)";
    return nullptr;
  }
  number.erase(number.find('\n'));
  return std::unique_ptr<PrivateXvfb>(new PrivateXvfb(std::move(server), ":" + number));
}

PrivateXvfb::~PrivateXvfb() { server_->stop(SIGTERM, std::chrono::seconds(10)); }

}  // namespace qwel::support
