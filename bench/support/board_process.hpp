// The qwel-board binary started as a child on a free loopback port, for the
// crash test and the benchmark: waits until it says where it listens.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace qwel::support {

class BoardProcess {
 public:
  // binary: the qwel-board to run; args: its options but --listen (which is
  // 127.0.0.1:0); its output goes to out and out + ".err"; wrapper: a
  // command that runs it (taskset, say). Throws std::runtime_error when it
  // does not start within 30 s.
  BoardProcess(const std::string& binary, std::vector<std::string> args, const std::filesystem::path& out,
               const std::vector<std::string>& wrapper = {});
  int port() const { return port_; }
  ChildProcess& process() { return *child_; }

 private:
  std::unique_ptr<ChildProcess> child_;
  int port_ = 0;
};

}  // namespace qwel::support
