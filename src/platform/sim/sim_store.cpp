#include "platform/sim/sim_store.hpp"

#include "platform/filestore/file_store.hpp"

namespace qwel::sim {

void LoggedStore::write(std::string_view key, double value) {
  out_.call("store.write", std::string(key) + " " + formatNumber(value));
  inner_->write(key, value);
}

void LoggedStore::flush() {
  out_.call("store.flush");
  inner_->flush();
}

SimStoreOpener::SimStoreOpener(SimOutput& out, std::optional<std::filesystem::path> file,
                               std::function<void(const std::string&)> warn)
    : out_(out), file_(std::move(file)), warn_(std::move(warn)) {}

KeyValueStore& SimStoreOpener::open(std::string_view name) {
  auto it = stores_.find(name);
  if (it != stores_.end()) return *it->second;
  std::unique_ptr<KeyValueStore> inner;
  if (file_)
    inner = std::make_unique<FileStore>(*file_, warn_);
  else
    inner = std::make_unique<MemoryStore>();
  auto logged = std::make_unique<LoggedStore>(std::move(inner), out_);
  LoggedStore& ref = *logged;
  stores_.emplace(std::string(name), std::move(logged));
  return ref;
}

void SimStoreOpener::preset(std::string_view name, std::string_view key, double value) {
  open(name);
  KeyValueStore& inner = stores_.find(name)->second->inner();
  inner.write(key, value);
  inner.flush();  // a store file holds it, as if an earlier run had saved it
}

}  // namespace qwel::sim
