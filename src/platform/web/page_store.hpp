// The record's stores on the page's own storage (localStorage): one entry a
// key, named "<store>/<key>" ("qwel.kvd/record"), holding the number as
// decimal text, written at every flush. Where the browser refuses storage
// (private mode, storage blocked, a quota of 0) the stores keep what is
// written in memory for the page's life, and say so once.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "seams/store.hpp"

namespace qwel::web {

// The page's storage, every call of which the browser may refuse.
class PageStorage {
 public:
  struct Got {
    bool refused = false;
    std::optional<std::string> value;  // none: no such entry
  };
  virtual ~PageStorage() = default;
  virtual Got get(const std::string& key) = 0;
  // False when the browser refused the write.
  virtual bool set(const std::string& key, const std::string& value) = 0;
};

class PageStoreOpener final : public StoreOpener {
 public:
  // onRefused runs once, the first time the browser refuses a read or a write.
  PageStoreOpener(PageStorage& storage, std::function<void()> onRefused)
      : storage_(storage), onRefused_(std::move(onRefused)) {}
  ~PageStoreOpener() override;
  KeyValueStore& open(std::string_view name) override;
  // Whether the stores now keep what is written in memory only.
  bool refused() const { return refused_; }

 private:
  class Store;
  void refuse();

  PageStorage& storage_;
  std::function<void()> onRefused_;
  bool refused_ = false;
  std::map<std::string, std::unique_ptr<KeyValueStore>, std::less<>> stores_;
};

}  // namespace qwel::web
