#include "platform/filestore/file_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace qwel {

namespace fs = std::filesystem;

fs::path asideName(const fs::path& file) {
  fs::path candidate = file.string() + ".unreadable";
  for (int n = 2; fs::exists(candidate); ++n) candidate = file.string() + ".unreadable-" + std::to_string(n);
  return candidate;
}

FileStore::FileStore(fs::path path, Warn warn) : path_(std::move(path)), warn_(std::move(warn)) { loadOrSetAside(); }

void FileStore::loadOrSetAside() {
  std::error_code ec;
  if (!fs::exists(path_, ec)) return;
  std::string problem;
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    problem = "cannot be opened";
  } else {
    std::ostringstream text;
    text << in.rdbuf();
    try {
      const nlohmann::json doc = nlohmann::json::parse(text.str());
      if (!doc.is_object()) throw std::runtime_error("it is not a JSON object");
      // A key whose value is not a number holds no value; the others are kept.
      for (const auto& [key, value] : doc.items())
        if (value.is_number() && std::isfinite(value.get<double>())) values_[key] = value.get<double>();
      return;
    } catch (const std::exception& e) {
      problem = std::string("is not a valid store (") + e.what() + ")";
    }
  }
  in.close();
  const fs::path aside = asideName(path_);
  fs::rename(path_, aside, ec);
  if (ec) {
    // It cannot even be moved: leave it alone and keep this run in memory,
    // so that nothing that might be recovered is overwritten.
    warn_("the store file " + path_.string() + " " + problem + " and cannot be moved aside (" + ec.message() +
          "); this run keeps its values in memory only");
    path_.clear();
    return;
  }
  warn_("the store file " + path_.string() + " " + problem + "; moved it to " + aside.string() +
        " and started from an empty store");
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

void FileStore::flush() {
  if (path_.empty()) return;
  nlohmann::json doc = nlohmann::json::object();
  // Whole numbers are written without a fraction part ({"record": 12}).
  for (const auto& [key, value] : values_) {
    if (std::trunc(value) == value && std::abs(value) < 9e15)
      doc[key] = static_cast<long long>(value);
    else
      doc[key] = value;
  }
  const std::string data = doc.dump() + "\n";
  const fs::path tmp = path_.string() + ".tmp";
  auto fail = [&](const std::string& what) {
    warn_("could not save the store file " + path_.string() + ": " + what + " (" + std::strerror(errno) + ")");
  };
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create " + tmp.string());
  const bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) return fail("cannot write " + tmp.string());
  if (::rename(tmp.c_str(), path_.c_str()) != 0) return fail("cannot rename " + tmp.string());
  const fs::path dir = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace qwel
