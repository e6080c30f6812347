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

}  // namespace qwel
