#include "platform/web/local_storage.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

namespace {

// 1 and *out (to be freed) for an entry, 0 for none, -1 when refused.
EM_JS(int, qwel_storage_get, (const char* key, char** out), {
  try {
    const v = window.localStorage.getItem(UTF8ToString(key));
    if (v === null) return 0;
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    HEAP32[out >> 2] = p;
    return 1;
  } catch (e) {
    return -1;
  }
});

EM_JS(int, qwel_storage_set, (const char* key, const char* value), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, qwel_storage_remove, (const char* key), {
  try {
    window.localStorage.removeItem(UTF8ToString(key));
    return 1;
  } catch (e) {
    return 0;
  }
});

// The keys that begin with prefix, one a line, in *out (to be freed); 0 when refused.
EM_JS(int, qwel_storage_keys, (const char* prefix, char** out), {
  try {
    const start = UTF8ToString(prefix);
    const found = [];
    for (let i = 0; i < window.localStorage.length; ++i) {
      const k = window.localStorage.key(i);
      if (k !== null && k.startsWith(start) && !k.includes('\n')) found.push(k);
    }
    const v = found.sort().join('\n');
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    HEAP32[out >> 2] = p;
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(void, qwel_storage_persist, (), {
  try {
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function() {});
  } catch (e) {
  }
});

}  // namespace

namespace qwel::web {

PageStorage::Got LocalStorage::get(const std::string& key) {
  char* text = nullptr;
  const int r = qwel_storage_get(key.c_str(), &text);
  if (r < 0) return {true, std::nullopt};
  if (r == 0) return {};
  Got got{false, std::string(text)};
  std::free(text);
  return got;
}

bool LocalStorage::set(const std::string& key, const std::string& value) {
  return qwel_storage_set(key.c_str(), value.c_str()) == 1;
}

bool LocalStorage::remove(const std::string& key) { return qwel_storage_remove(key.c_str()) == 1; }

std::optional<std::vector<std::string>> LocalStorage::keys(const std::string& prefix) {
  char* text = nullptr;
  if (qwel_storage_keys(prefix.c_str(), &text) != 1) return std::nullopt;
  std::vector<std::string> out;
  const std::string all(text);
  std::free(text);
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = std::min(all.find('\n', start), all.size());
    out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

void askForPersistentStorage() { qwel_storage_persist(); }

}  // namespace qwel::web
