#include "platform/web/local_storage.hpp"

#include "platform/web/page.hpp"

namespace qwel::web {

PageStorage::Got LocalStorage::get(const std::string& key) {
  page::Stored got = page::storageGet(key);
  return {got.refused, std::move(got.value)};
}

bool LocalStorage::set(const std::string& key, const std::string& value) { return page::storageSet(key, value); }

bool LocalStorage::remove(const std::string& key) { return page::storageRemove(key); }

std::optional<std::vector<std::string>> LocalStorage::keys(const std::string& prefix) {
  return page::storageKeys(prefix);
}

}  // namespace qwel::web
