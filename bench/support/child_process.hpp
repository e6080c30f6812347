// A child process that cannot outlive its starter nor hold its output: the
// window tests and the benchmark start X servers and the game with it.
//
// The child's standard streams are files (or /dev/null, or the starter's own
// stderr when asked); every other descriptor is closed before the program
// runs, save one handed over as descriptor 3. The kernel sends the child
// deathSignal when the thread that started it ends, so a starter that
// crashes or is SIGKILLed takes its children with it; start it from a thread
// that lives at least as long as the child (the main thread, or the one that
// waits for it). The destructor kills (SIGKILL) and reaps a child still running.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qwel::support {

struct ChildLaunch {
  std::vector<std::string> argv;  // argv[0]: a path, or a name looked up in PATH
  std::optional<std::vector<std::string>> env;  // "NAME=value" each; the starter's when absent
  std::string stdinFile = "/dev/null";
  std::string stdoutFile = "/dev/null";  // created or truncated
  int stdoutFd = -1;                     // when given, standard output instead of stdoutFile
  std::string stderrFile = "/dev/null";  // the same; empty: the starter's stderr
  int handOver = -1;                     // a descriptor the child gets as 3
  int deathSignal = SIGKILL;
};

class ChildProcess {
 public:
  // Nothing when the program cannot be run; why says what happened.
  static std::unique_ptr<ChildProcess> start(const ChildLaunch& launch, std::string& why);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The wait status once it has ended, waiting at most timeout; nothing if it
  // is still running then. usage, when given, gets what the child cost.
  std::optional<int> wait(std::chrono::milliseconds timeout, rusage* usage = nullptr);
  // Sends sig, then waits up to grace before SIGKILL; the wait status.
  int stop(int sig, std::chrono::milliseconds grace);
  void signal(int sig) const;

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_;
  std::optional<int> status_;
};

// A wait status as a shell gives it: the exit code, or 128 + the signal.
int exitCodeOf(int waitStatus);

}  // namespace qwel::support
