// A key-value store held in memory only.
#pragma once

#include <map>
#include <string>

#include "seams/store.hpp"

namespace qwel {

class MemoryStore : public KeyValueStore {
 public:
  std::optional<double> read(std::string_view key) const override;
  // A key already held is written in place, without allocating.
  void write(std::string_view key, double value) override;
  void flush() override {}
  const std::map<std::string, double, std::less<>>& values() const { return values_; }

 protected:
  std::map<std::string, double, std::less<>> values_;
};

}  // namespace qwel
