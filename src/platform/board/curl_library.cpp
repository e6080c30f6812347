#include "platform/board/curl_library.hpp"

#include <dlfcn.h>

#include <map>
#include <memory>

namespace qwel::board {

namespace {

// The oldest libcurl with everything the client asks of it (protocols given
// by name, curl_multi_poll).
constexpr unsigned kOldest = 0x075500;
constexpr const char* kOldestText = "7.85.0";

struct Loaded {
  void* handle = nullptr;
  CurlLibrary curl{};
  decltype(&curl_global_cleanup) globalCleanup = nullptr;
  ~Loaded() {
    // The handle stays open: the library's own exit handlers may still run.
    if (globalCleanup != nullptr) globalCleanup();
  }
};

template <typename F>
bool find(void* handle, const char* name, F& into, std::string& missing) {
  into = reinterpret_cast<F>(dlsym(handle, name));
  if (into == nullptr && missing.empty()) missing = name;
  return into != nullptr;
}

std::unique_ptr<Loaded> open(const std::string& name, std::string& why) {
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    why = "libcurl cannot be loaded (" + std::string(error != nullptr ? error : name) + ")";
    return nullptr;
  }
  auto fail = [&](const std::string& what) {
    dlclose(handle);
    why = name + " " + what;
    return nullptr;
  };
  decltype(&curl_version_info) versionInfo = nullptr;
  decltype(&curl_global_init) globalInit = nullptr;
  std::string missing;
  find(handle, "curl_version_info", versionInfo, missing);
  find(handle, "curl_global_init", globalInit, missing);
  if (!missing.empty()) return fail("is not libcurl (it has no " + missing + ")");
  const curl_version_info_data* version = versionInfo(CURLVERSION_NOW);
  if (version == nullptr || version->version_num < kOldest)
    return fail(std::string("is libcurl ") + (version != nullptr ? version->version : "of an unknown version") +
                "; the board needs " + kOldestText + " or newer");

  auto loaded = std::make_unique<Loaded>();
  CurlLibrary& c = loaded->curl;
  find(handle, "curl_global_cleanup", loaded->globalCleanup, missing);
  find(handle, "curl_easy_init", c.easyInit, missing);
  find(handle, "curl_easy_cleanup", c.easyCleanup, missing);
  find(handle, "curl_easy_setopt", c.easySetopt, missing);
  find(handle, "curl_easy_getinfo", c.easyGetinfo, missing);
  find(handle, "curl_easy_strerror", c.easyStrerror, missing);
  find(handle, "curl_slist_append", c.slistAppend, missing);
  find(handle, "curl_slist_free_all", c.slistFreeAll, missing);
  find(handle, "curl_multi_init", c.multiInit, missing);
  find(handle, "curl_multi_cleanup", c.multiCleanup, missing);
  find(handle, "curl_multi_add_handle", c.multiAddHandle, missing);
  find(handle, "curl_multi_remove_handle", c.multiRemoveHandle, missing);
  find(handle, "curl_multi_perform", c.multiPerform, missing);
  find(handle, "curl_multi_info_read", c.multiInfoRead, missing);
  find(handle, "curl_multi_poll", c.multiPoll, missing);
  if (!missing.empty()) {
    loaded->globalCleanup = nullptr;
    return fail("lacks " + missing);
  }
  if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded->globalCleanup = nullptr;
    return fail("cannot be set up");
  }
  loaded->handle = handle;
  return loaded;
}

}  // namespace

const CurlLibrary* CurlLibrary::load(const std::string& name, std::string& why) {
  // One thread: the frame loop's.
  static std::map<std::string, std::unique_ptr<Loaded>> loaded;
  if (const auto it = loaded.find(name); it != loaded.end()) return &it->second->curl;
  auto l = open(name, why);
  if (!l) return nullptr;
  return &loaded.emplace(name, std::move(l)).first->second->curl;
}

}  // namespace qwel::board
