// A key-value store kept in one JSON file ({"record": 12}).
//
// A flush is atomic and durable: the content goes to a temporary file that is
// synced and then renamed over the old one, and the folder is synced, so a
// crash at any instant leaves either the old or the new file, never a torn one.
// A file that cannot be read is moved aside, never overwritten, and the store
// starts empty.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/filestore/memory_store.hpp"

namespace qwel {

class FileStore final : public MemoryStore {
 public:
  using Warn = std::function<void(const std::string&)>;
  // Missing file: an empty store. Unreadable file: moved aside (warn says where).
  FileStore(std::filesystem::path path, Warn warn);
  // A failed flush is reported through warn; the values in memory stay.
  void flush() override;
  const std::filesystem::path& path() const { return path_; }

 private:
  void loadOrSetAside();
  std::filesystem::path path_;
  Warn warn_;
};

}  // namespace qwel
