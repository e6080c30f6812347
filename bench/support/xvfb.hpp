// A private X server for the window tests and the benchmark: Xvfb on a free
// display number of its own choosing (-displayfd), ended with this object.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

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

 private:
  PrivateXvfb(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_;
  std::string display_;
};

}  // namespace qwel::support
