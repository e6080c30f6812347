#include "platform/web/page_store.hpp"

#include <cmath>

#include "runtime/decimal_text.hpp"

namespace qwel::web {

class PageStoreOpener::Store final : public KeyValueStore {
 public:
  Store(PageStoreOpener& owner, std::string name) : owner_(owner), prefix_(std::move(name) + "/") {}

  std::optional<double> read(std::string_view key) const override {
    auto it = values_.find(key);
    if (it == values_.end()) it = values_.emplace(std::string(key), fromStorage(std::string(key))).first;
    return it->second;
  }
  void write(std::string_view key, double value) override {
    values_[std::string(key)] = value;
    dirty_.emplace(key);
  }
  void flush() override {
    if (owner_.refused_) return;  // kept in memory: the page said so once
    for (const std::string& key : dirty_) {
      const std::optional<double>& v = values_[key];
      if (!v || !owner_.storage_.set(prefix_ + key, shortestDecimal(*v))) {
        owner_.refuse();
        return;
      }
    }
    dirty_.clear();
  }

 private:
  // An entry that holds no number reads as nothing, as a store file's would.
  std::optional<double> fromStorage(const std::string& key) const {
    if (owner_.refused_) return std::nullopt;
    const PageStorage::Got got = owner_.storage_.get(prefix_ + key);
    if (got.refused) {
      owner_.refuse();
      return std::nullopt;
    }
    if (!got.value) return std::nullopt;
    double v = 0;
    const std::string& text = *got.value;
    const DecimalParse p = parseDecimalText(text.data(), text.data() + text.size(), v);
    if (p.ec != std::errc() || p.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
  }

  PageStoreOpener& owner_;
  std::string prefix_;
  mutable std::map<std::string, std::optional<double>, std::less<>> values_;
  std::set<std::string, std::less<>> dirty_;
};

PageStoreOpener::~PageStoreOpener() = default;

KeyValueStore& PageStoreOpener::open(std::string_view name) {
  auto it = stores_.find(name);
  if (it == stores_.end()) it = stores_.emplace(std::string(name), std::make_unique<Store>(*this, std::string(name))).first;
  return *it->second;
}

void PageStoreOpener::refuse() {
  if (refused_) return;
  refused_ = true;
  if (onRefused_) onRefused_();
}

}  // namespace qwel::web
