// Whole-file reads and atomic, durable writes, for the files the game keeps
// on a device (the record store, the local game-service book).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qwel {

// A kept file's path names something the game must not read, move or write
// over (a folder, a device, a FIFO, a socket, a dangling link).
class KeptFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a kept file really lives: a missing file or a regular file is its own
// path; a symbolic link to a regular file is followed to that file, so that
// saving writes through the link. Anything else throws KeptFileError.
std::filesystem::path resolveKeptFile(const std::filesystem::path& path, const char* whatItIs);

// Writes text to a temporary file, syncs it, renames it over path and syncs
// the folder: a crash at any instant leaves the old file or the new one.
// Returns an error message, or nothing on success. mode: the new file's
// permission bits (0600 for a file that holds a secret).
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path, std::string_view text,
                                               unsigned mode = 0644);

// writeFileAtomically for one file written again and again: the names it
// needs (the file's, its folder's, room for its temporaries') are made once,
// so a successful write allocates nothing and can happen inside a frame.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::filesystem::path& path, unsigned mode = 0644);
  // An error message (only a failure allocates), or nothing on success.
  std::optional<std::string> write(std::string_view text);

 private:
  std::string path_, folder_, temporary_;
  unsigned mode_;
};

// The text of a regular file, nothing when it is missing. The file is opened
// without following a link and without blocking, so a FIFO or device put in
// its place meanwhile is refused (KeptFileError) instead of read.
std::optional<std::string> readKeptFile(const std::filesystem::path& path, const char* whatItIs);

// Reads path (resolved) and hands its text to parse, which throws to reject
// it. A file that cannot be parsed is moved aside (never overwritten) and warn
// says where. Returns false when nothing usable was read (missing or set
// aside). When even the move fails, warn says so and *keepAway is set: the
// caller must not write over that file in this run.
bool readOrSetAside(const std::filesystem::path& path, const std::function<void(const std::string&)>& parse,
                    const std::function<void(const std::string&)>& warn, const char* whatItIs, bool* keepAway);

// Where an unreadable file is moved: "<file>.unreadable", then ".unreadable-2", ...
std::filesystem::path asideName(const std::filesystem::path& file);

// Removes the temporaries that writers of file killed before their rename
// left beside it ("<file>.tmp-..."). Only the holder of the file's lock may
// call it: nobody else can be writing one of them.
void removeStaleTemporaries(const std::filesystem::path& file);

// An advisory lock on "<file>.lock", held while the object lives: one process
// at a time writes the file. The lock goes with the process, however it ends.
class FileLock {
 public:
  FileLock() = default;
  explicit FileLock(const std::filesystem::path& file);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
  bool held() const { return fd_ >= 0; }
  // Another process holds it (as opposed to a folder where no lock file can be made).
  bool heldElsewhere() const { return heldElsewhere_; }

 private:
  int fd_ = -1;
  bool heldElsewhere_ = false;
};

}  // namespace qwel
