#include "platform/filestore/memory_store.hpp"

namespace qwel {

std::optional<double> MemoryStore::read(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemoryStore::write(std::string_view key, double value) {
  if (auto it = values_.find(key); it != values_.end())
    it->second = value;
  else
    values_.emplace(std::string(key), value);
}

KeyValueStore& MemoryStoreOpener::open(std::string_view name) {
  auto it = stores_.find(name);
  if (it == stores_.end()) it = stores_.emplace(std::string(name), std::make_unique<MemoryStore>()).first;
  return *it->second;
}

}  // namespace qwel
