// The sim's record store: in memory, or in a file given on the command line,
// with every write and flush written to the call log.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/filestore/memory_store.hpp"
#include "platform/sim/sim_output.hpp"

namespace qwel::sim {

// Logging decorator: "store.write <key> <number>", "store.flush".
class LoggedStore final : public KeyValueStore {
 public:
  LoggedStore(std::unique_ptr<KeyValueStore> inner, SimOutput& out) : inner_(std::move(inner)), out_(out) {}
  std::optional<double> read(std::string_view key) const override { return inner_->read(key); }
  void write(std::string_view key, double value) override;
  void flush() override;
  KeyValueStore& inner() { return *inner_; }

 private:
  std::unique_ptr<KeyValueStore> inner_;
  SimOutput& out_;
};

class SimStoreOpener final : public StoreOpener {
 public:
  // file: where the stores live between runs (all names share it); none: memory.
  // open() throws KeptFileError when the file is not one (a folder, a device...).
  // warn receives problems with the file (for standard error).
  SimStoreOpener(SimOutput& out, std::optional<std::filesystem::path> file, std::function<void(const std::string&)> warn);
  KeyValueStore& open(std::string_view name) override;
  // Sets and saves a value as if an earlier run had saved it; not logged.
  void preset(std::string_view name, std::string_view key, double value);

 private:
  SimOutput& out_;
  std::optional<std::filesystem::path> file_;
  std::function<void(const std::string&)> warn_;
  std::map<std::string, std::unique_ptr<LoggedStore>, std::less<>> stores_;
};

}  // namespace qwel::sim
