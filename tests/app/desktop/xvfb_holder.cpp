// Starts a private Xvfb and a long child, says their pids on standard output
// ("xvfb PID", "child PID"), then waits to be killed: the window test kills it
// and looks for what it left behind.
#include <unistd.h>

#include <iostream>

#include "support/child_process.hpp"
#include "support/xvfb.hpp"

int main() {
  std::string why;
  const auto xvfb = qwel::support::PrivateXvfb::start(why);
  if (!xvfb) {
    std::cout << "none " << why << std::endl;
    return 0;
  }
  qwel::support::ChildLaunch launch;
  launch.argv = {"sleep", "600"};
  const auto child = qwel::support::ChildProcess::start(launch, why);
  if (!child) {
    std::cout << "none " << why << std::endl;
    return 0;
  }
  std::cout << "xvfb " << xvfb->pid() << "\nchild " << child->pid() << std::endl;
  for (;;) pause();
}
