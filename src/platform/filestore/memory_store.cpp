#include "platform/filestore/memory_store.hpp"

namespace qwel {

std::optional<double> MemoryStore::read(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace qwel
