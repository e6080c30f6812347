// The sim's record store: in memory, or in a file given on the command line.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/filestore/memory_store.hpp"

namespace qwel::sim {

class SimStoreOpener final : public StoreOpener {
 public:
  // file: where the stores live between runs (all names share it); none: memory.
  // open() throws KeptFileError when the file is not one (a folder, a device...).
  // warn receives problems with the file (for standard error).
  SimStoreOpener(std::optional<std::filesystem::path> file, std::function<void(const std::string&)> warn);
  KeyValueStore& open(std::string_view name) override;

 private:
  std::optional<std::filesystem::path> file_;
  std::function<void(const std::string&)> warn_;
  std::map<std::string, std::unique_ptr<KeyValueStore>, std::less<>> stores_;
};

}  // namespace qwel::sim
