// Walking a command line: "--name value", "--name=value", flags and plain
// words, with a UsageError naming the argument when one is malformed.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qwel {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ArgReader {
 public:
  explicit ArgReader(const std::vector<std::string>& args) : args_(args) {}

  // Moves to the next argument; false after the last.
  bool next() {
    if (++at_ >= args_.size()) return false;
    name_ = args_[at_];
    inline_.reset();
    if (name_.rfind("--", 0) == 0) {
      if (const auto eq = name_.find('='); eq != std::string::npos) {
        inline_ = name_.substr(eq + 1);
        name_.resize(eq);
      }
    }
    return true;
  }
  // The argument, without any "=value".
  const std::string& name() const { return name_; }
  // Its value: after '=', else the next argument. An empty value, or a next
  // argument that is itself an option ("--store --quiet"), is no value.
  std::string value() {
    if (inline_) {
      if (inline_->empty()) throw UsageError(name_ + " needs a value");
      return *inline_;
    }
    if (at_ + 1 >= args_.size() || args_[at_ + 1].empty() || args_[at_ + 1].rfind("--", 0) == 0)
      throw UsageError(name_ + " needs a value");
    return args_[++at_];
  }
  // For an option that takes no value.
  void flag() const {
    if (inline_) throw UsageError(name_ + " takes no value");
  }

 private:
  const std::vector<std::string>& args_;
  std::size_t at_ = static_cast<std::size_t>(-1);
  std::string name_;
  std::optional<std::string> inline_;
};

}  // namespace qwel
