#include "support/child_process.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace qwel::support {

namespace {

// The program's path: argv[0] itself when it names a path, else its first
// executable match in PATH (looked up here, since the forked child may only
// make async-signal-safe calls).
std::string resolve(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t from = 0; from <= dirs.size();) {
    std::size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    const std::string dir = to > from ? dirs.substr(from, to - from) : ".";
    const std::string candidate = dir + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    from = to + 1;
  }
  return program;
}

int openFor(const std::string& file, int flags, std::string& why) {
  const int fd = open(file.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) why = "cannot open " + file + ": " + std::strerror(errno);
  return fd;
}

// In the forked child: nothing but async-signal-safe calls, then exec.
// Failures travel to the starter as an errno through report.
[[noreturn]] void becomeChild(pid_t starter, int deathSignal, const int streams[3], int handOver, int report,
                              const char* path, char* const* argv, char* const* envp) {
  auto fail = [report] {
    const int e = errno;
    (void)!write(report, &e, sizeof e);
    _exit(127);
  };
  if (prctl(PR_SET_PDEATHSIG, deathSignal) != 0) fail();
  // The starter may have died before the line above took effect.
  if (getppid() != starter) _exit(127);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The descriptors below 4 are the targets: keep the report out of their way.
  report = fcntl(report, F_DUPFD_CLOEXEC, 4);
  if (report < 0) _exit(127);
  for (int fd = 0; fd < 3; ++fd)
    if (streams[fd] >= 0 && dup2(streams[fd], fd) < 0) fail();
  if (handOver >= 0 && (dup2(handOver, 3) < 0 || fcntl(3, F_SETFD, 0) < 0)) fail();
  // Everything else ends at exec; the report last of all, telling success.
  const unsigned first = handOver >= 0 ? 4 : 3;
  if (syscall(SYS_close_range, first, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    const long max = sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < (max > 0 ? max : 4096); ++fd) fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  }
  execve(path, argv, envp);
  fail();
  _exit(127);
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const ChildLaunch& launch, std::string& why) {
  if (launch.argv.empty()) {
    why = "no program to run";
    return nullptr;
  }
  if (launch.handOver >= 0 && launch.handOver < 3) {
    why = "a standard stream cannot be handed over as descriptor 3";
    return nullptr;
  }
  // Everything the child needs is made before the fork.
  const std::string path = resolve(launch.argv[0]);
  std::vector<std::string> args = launch.argv, env;
  if (launch.env) {
    env = *launch.env;
  } else {
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  }
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);

  int streams[3] = {-1, -1, -1};
  auto closeStreams = [&streams] {
    for (int& fd : streams)
      if (fd >= 0) close(fd);
  };
  streams[0] = openFor(launch.stdinFile, O_RDONLY, why);
  if (streams[0] >= 0)
    streams[1] = launch.stdoutFd >= 0 ? fcntl(launch.stdoutFd, F_DUPFD_CLOEXEC, 3)
                                    : openFor(launch.stdoutFile, O_WRONLY | O_CREAT | O_TRUNC, why);
  if (streams[1] < 0 && why.empty()) why = std::string("dup: ") + std::strerror(errno);
  if (streams[1] >= 0 && !launch.stderrFile.empty()) streams[2] = openFor(launch.stderrFile, O_WRONLY | O_CREAT | O_TRUNC, why);
  if (streams[1] < 0 || (!launch.stderrFile.empty() && streams[2] < 0)) {
    closeStreams();
    return nullptr;
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    why = std::string("pipe: ") + std::strerror(errno);
    closeStreams();
    return nullptr;
  }
  const pid_t starter = getpid();
  const pid_t pid = fork();
  if (pid == 0)
    becomeChild(starter, launch.deathSignal, streams, launch.handOver, report[1], path.c_str(), argv.data(), envp.data());
  const int forkErrno = errno;
  close(report[1]);
  closeStreams();
  if (pid < 0) {
    close(report[0]);
    why = std::string("fork: ") + std::strerror(forkErrno);
    return nullptr;
  }
  int childErrno = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &childErrno, sizeof childErrno);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  std::unique_ptr<ChildProcess> child(new ChildProcess(pid));
  if (got > 0) {
    child->wait(std::chrono::milliseconds(-1));
    why = "cannot run " + launch.argv[0] + ": " + std::strerror(childErrno);
    return nullptr;
  }
  return child;
}

ChildProcess::~ChildProcess() {
  if (!status_) stop(SIGKILL, std::chrono::milliseconds(-1));
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout, rusage* usage) {
  if (status_) return status_;
  // A negative timeout waits as long as it takes.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t got = wait4(pid_, &status, timeout.count() < 0 ? 0 : WNOHANG, usage);
    if (got == pid_) {
      status_ = status;
      return status_;
    }
    if (got < 0 && errno != EINTR) {  // not ours to wait for any more: ended, status unknown
      status_ = -1;
      return status_;
    }
    if (timeout.count() >= 0 && std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int ChildProcess::stop(int sig, std::chrono::milliseconds grace) {
  if (status_) return *status_;
  kill(pid_, sig);
  if (auto status = wait(grace)) return *status;
  kill(pid_, SIGKILL);
  return *wait(std::chrono::milliseconds(-1));
}

void ChildProcess::signal(int sig) const {
  if (!status_) kill(pid_, sig);
}

int exitCodeOf(int waitStatus) {
  if (waitStatus == -1) return -1;
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : -1;
}

}  // namespace qwel::support
