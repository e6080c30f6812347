#include "platform/filestore/atomic_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

namespace qwel {

namespace fs = std::filesystem;

namespace {

std::string systemError() { return std::strerror(errno); }

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

bool writeAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

fs::path resolveKeptFile(const fs::path& path, const char* whatItIs) {
  const std::string named = std::string("the ") + whatItIs + " " + path.string();
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) {
    if (errno == ENOENT) return path;
    throw KeptFileError(named + " cannot be examined (" + systemError() + ")");
  }
  if (S_ISREG(link.st_mode)) return path;
  if (!S_ISLNK(link.st_mode)) throw KeptFileError(named + " is " + kindOf(link.st_mode) + ", not a file");
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0)
    throw KeptFileError(named + " is a symbolic link to nothing usable (" + systemError() + ")");
  if (!S_ISREG(target.st_mode))
    throw KeptFileError(named + " is a symbolic link to " + kindOf(target.st_mode) + ", not to a file");
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  if (ec) throw KeptFileError(named + " is a symbolic link that cannot be followed (" + ec.message() + ")");
  return real;
}

fs::path asideName(const fs::path& file) {
  fs::path candidate = file.string() + ".unreadable";
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n)
    candidate = file.string() + ".unreadable-" + std::to_string(n);
  return candidate;
}

std::optional<std::string> writeFileAtomically(const fs::path& path, std::string_view text, unsigned mode) {
  return AtomicFileWriter(path, mode).write(text);
}

namespace {
// Temporaries are numbered across every writer of this process.
std::atomic<unsigned> temporarySerial{0};
constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::size_t kMaxDigits = std::numeric_limits<unsigned long long>::digits10 + 1;
void appendNumber(std::string& out, unsigned long long n) {
  char digits[kMaxDigits];
  const char* end = std::to_chars(digits, digits + kMaxDigits, n).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}
}  // namespace

AtomicFileWriter::AtomicFileWriter(const fs::path& path, unsigned mode)
    : path_(path.string()), folder_((path.has_parent_path() ? path.parent_path() : fs::path(".")).string()), mode_(mode) {
  // "<file>.tmp-<pid>-<serial>": room for the longest pid and serial.
  temporary_.reserve(path_.size() + kTemporaryInfix.size() + 2 * kMaxDigits + 1);
}

std::optional<std::string> AtomicFileWriter::write(std::string_view text) {
  // The temporary is this writer's own, created exclusively: two writers of
  // one file never write into one temporary. A name that exists already (a
  // killed writer's, whose process id has come round again) is passed over.
  auto failed = [](const std::string& what) { return what + " (" + systemError() + ")"; };
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary_.assign(path_).append(kTemporaryInfix);
    appendNumber(temporary_, static_cast<unsigned long long>(::getpid()));
    temporary_ += '-';
    appendNumber(temporary_, temporarySerial++);
    fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode_));
    if (fd < 0 && (errno != EEXIST || attempt >= 1000)) return failed("cannot create " + temporary_);
  }
  // The umask can only take bits away: a 0600 file is never readable by others.
  const bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const std::string error = failed((ok ? "cannot rename " : "cannot write ") + temporary_);
    ::unlink(temporary_.c_str());
    return error;
  }
  const int dfd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return std::nullopt;
}

std::optional<std::string> readKeptFile(const fs::path& path, const char* whatItIs) {
  const std::string named = std::string("the ") + whatItIs + " " + path.string();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw KeptFileError(named + " cannot be opened (" + systemError() + ")");
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw KeptFileError(named + " is not a regular file");
  }
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string why = systemError();
      ::close(fd);
      throw KeptFileError(named + " cannot be read (" + why + ")");
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

bool readOrSetAside(const fs::path& path, const std::function<void(const std::string&)>& parse,
                    const std::function<void(const std::string&)>& warn, const char* whatItIs, bool* keepAway) {
  *keepAway = false;
  const std::optional<std::string> text = readKeptFile(path, whatItIs);
  if (!text) return false;
  std::string problem;
  try {
    parse(*text);
    return true;
  } catch (const std::exception& e) {
    problem = std::string("is not valid (") + e.what() + ")";
  }
  // Only a regular file gets here: that is all that is ever moved aside.
  const fs::path aside = asideName(path);
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    warn(std::string("the ") + whatItIs + " " + path.string() + " " + problem + " and cannot be moved aside (" +
         ec.message() + "); this run keeps its values in memory only");
    *keepAway = true;
    return false;
  }
  warn(std::string("the ") + whatItIs + " " + path.string() + " " + problem + "; moved it to " + aside.string() +
       " and started from an empty one");
  return false;
}

void removeStaleTemporaries(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".tmp-";
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (name.rfind(prefix, 0) == 0 && it->is_regular_file(typeError) && !it->is_symlink(typeError))
      ::unlink(it->path().c_str());
  }
}

FileLock::FileLock(const fs::path& file) {
  const fs::path lockFile = file.string() + ".lock";
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;  // a folder where no lock can be made: saving will say what is wrong
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    ::close(fd);
    return;
  }
  fd_ = fd;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), heldElsewhere_(other.heldElsewhere_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    heldElsewhere_ = other.heldElsewhere_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace qwel
