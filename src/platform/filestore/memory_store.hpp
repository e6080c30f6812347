// Key-value stores held in memory only.
#pragma once

#include <map>
#include <memory>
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

// Stores kept in memory, by name: a run that must leave the player's own
// record alone (a scripted window or page without a data folder).
class MemoryStoreOpener final : public StoreOpener {
 public:
  KeyValueStore& open(std::string_view name) override;

 private:
  std::map<std::string, std::unique_ptr<MemoryStore>, std::less<>> stores_;
};

}  // namespace qwel
