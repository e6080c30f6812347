#include "platform/sim/sim_store.hpp"

#include "platform/filestore/file_store.hpp"

namespace qwel::sim {

SimStoreOpener::SimStoreOpener(std::optional<std::filesystem::path> file, std::function<void(const std::string&)> warn)
    : file_(std::move(file)), warn_(std::move(warn)) {}

KeyValueStore& SimStoreOpener::open(std::string_view name) {
  auto it = stores_.find(name);
  if (it != stores_.end()) return *it->second;
  std::unique_ptr<KeyValueStore> store;
  if (file_)
    store = std::make_unique<FileStore>(*file_, warn_);
  else
    store = std::make_unique<MemoryStore>();
  KeyValueStore& ref = *store;
  stores_.emplace(std::string(name), std::move(store));
  return ref;
}

}  // namespace qwel::sim
