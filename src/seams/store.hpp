// The key-value store seam: named stores of numbers, persisted on flush.
#pragma once

#include <optional>
#include <string_view>

namespace qwel {

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  // A key never written, or one that holds no number, reads as nothing.
  virtual std::optional<double> read(std::string_view key) const = 0;
  // Later reads in the same run see the new value at once.
  virtual void write(std::string_view key, double value) = 0;
  // Persists everything written so far.
  virtual void flush() = 0;
};

class StoreOpener {
 public:
  virtual ~StoreOpener() = default;
  // The same name gives the same content in every run; the store lives as long as the opener.
  virtual KeyValueStore& open(std::string_view name) = 0;
};

}  // namespace qwel
