#include "platform/filestore/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace qwel {

namespace fs = std::filesystem;

fs::path asideName(const fs::path& file) {
  fs::path candidate = file.string() + ".unreadable";
  for (int n = 2; fs::exists(candidate); ++n) candidate = file.string() + ".unreadable-" + std::to_string(n);
  return candidate;
}

namespace {

bool writeAll(int fd, const std::string& data) {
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

std::optional<std::string> writeFileAtomically(const fs::path& path, const std::string& text) {
  // The temporary file is this writer's own (process and call), created
  // exclusively: two writers of the same file (two windows of the game) never
  // write into one temporary, which the first rename would turn into the live
  // file while the second still writes it.
  static std::atomic<unsigned> serial{0};
  const fs::path tmp = path.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  auto failed = [](const std::string& what) { return what + " (" + std::strerror(errno) + ")"; };
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return failed("cannot create " + tmp.string());
  const bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    const std::string error = failed((ok ? "cannot rename " : "cannot write ") + tmp.string());
    ::unlink(tmp.c_str());
    return error;
  }
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return std::nullopt;
}

bool readOrSetAside(const fs::path& path, const std::function<void(const std::string&)>& parse,
                    const std::function<void(const std::string&)>& warn, const char* whatItIs, bool* keepAway) {
  *keepAway = false;
  std::error_code ec;
  if (!fs::exists(path, ec)) return false;
  std::string problem;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      problem = "cannot be opened";
    } else {
      std::ostringstream text;
      text << in.rdbuf();
      try {
        parse(text.str());
        return true;
      } catch (const std::exception& e) {
        problem = std::string("is not valid (") + e.what() + ")";
      }
    }
  }
  const fs::path aside = asideName(path);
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

}  // namespace qwel
