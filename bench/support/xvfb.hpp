// A private X server for the window tests and the benchmark: Xvfb on a free
// display number of its own choosing (-displayfd), ended with this object or
// with the thread that started it (see child_process.hpp).
#pragma once

#include <memory>
#include <string>

#include "support/child_process.hpp"

namespace qwel::support {

class PrivateXvfb {
 public:
  // Nothing when Xvfb cannot be started; why says what happened.
  static std::unique_ptr<PrivateXvfb> start(std::string& why, const std::string& screen = "1280x1024x24");
  ~PrivateXvfb();
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;
  // ":N"
  const std::string& display() const { return display_; }
  pid_t pid() const { return server_->pid(); }

 private:
  PrivateXvfb(std::unique_ptr<ChildProcess> server, std::string display)
      : server_(std::move(server)), display_(std::move(display)) {}
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};

}  // namespace qwel::support
