#include "runtime/file_bytes.hpp"

#include <cstdio>
#include <memory>

namespace qwel {

std::optional<std::string> readFileBytes(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;
  std::string bytes;
  // Read in blocks until the end: the size a seek reports is not trusted
  // (a pipe or a file that grows has none, or another one).
  char block[16384];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, f.get())) > 0;) bytes.append(block, n);
  if (std::ferror(f.get())) return std::nullopt;
  return bytes;
}

}  // namespace qwel
