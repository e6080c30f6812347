// The page's storage as window.localStorage; a browser that blocks it, or
// whose quota is 0, refuses the call (the exception is caught in the page).
#pragma once

#include <optional>
#include <vector>

#include "platform/web/page_store.hpp"

namespace qwel::web {

class LocalStorage final : public PageStorage {
 public:
  Got get(const std::string& key) override;
  bool set(const std::string& key, const std::string& value) override;
  // Each false, or nothing, when refused.
  bool remove(const std::string& key);
  std::optional<std::vector<std::string>> keys(const std::string& prefix);
};

}  // namespace qwel::web
