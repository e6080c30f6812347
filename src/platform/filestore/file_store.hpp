// A key-value store kept in one JSON file ({"record": 12}).
//
// A flush is atomic and durable: the content goes to a temporary file that is
// synced and then renamed over the old one, and the folder is synced, so a
// crash at any instant leaves either the old or the new file, never a torn one.
// A file that cannot be read, or holds a value that is not a number, is moved
// aside, never overwritten, and the store starts empty.
//
// While it is open the store holds the file's lock. A store opened while
// another process holds it reads the file but keeps what it writes in memory
// (warn says so once), so two running copies of the game never lower each
// other's record.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/filestore/atomic_file.hpp"
#include "platform/filestore/memory_store.hpp"

namespace qwel {

class FileStore final : public MemoryStore {
 public:
  using Warn = std::function<void(const std::string&)>;
  // Missing file: an empty store. Unreadable file: moved aside (warn says
  // where). A path that names no regular file (nor a link to one) throws
  // KeptFileError.
  FileStore(std::filesystem::path path, Warn warn);
  // A new key makes room for itself in the encoded file, so that a flush of
  // the keys written so far allocates nothing.
  void write(std::string_view key, double value) override;
  // A failed flush is reported through warn; the values in memory stay.
  void flush() override;
  // While held, a flush is kept until release (or until the store closes),
  // then written once: a window holds its stores until its first frame is
  // up, so that the first start's save of the empty record does not keep
  // the window waiting for the disk.
  void hold() { held_ = true; }
  void release();
  ~FileStore() override;
  // The file written to (a link's target); empty when nothing is saved.
  const std::filesystem::path& path() const { return path_; }
  // Whether this run's writes stay in memory (the file is another process's,
  // or could not be moved aside).
  bool inMemoryOnly() const { return path_.empty(); }

 private:
  void load();
  void makeRoom();
  std::filesystem::path path_;
  Warn warn_;
  FileLock lock_;
  std::optional<AtomicFileWriter> writer_;  // once the file is known to be this run's to write
  std::string encoded_;                     // the file's text, rebuilt in place by each flush
  bool held_ = false, pending_ = false;
};

}  // namespace qwel
