#include "platform/web/local_storage.hpp"

#include <emscripten.h>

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

void askForPersistentStorage() { qwel_storage_persist(); }

}  // namespace qwel::web
