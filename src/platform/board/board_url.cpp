#include "platform/board/board_url.hpp"

#include <cstdint>
#include <cstdio>

namespace qwel::board {

std::optional<std::string> boardUrlProblem(const std::string& url) {
  std::size_t i = 0;
  if (url.rfind("http://", 0) == 0)
    i = 7;
  else if (url.rfind("https://", 0) == 0)
    i = 8;
  else
    return "a board's address begins with http:// or https://";
  if (url.size() > 512) return "a board's address is at most 512 characters";
  if (url.substr(i, url.find('/', i) - i).find('@') != std::string::npos)
    return "a board's address holds no login (user@host)";
  const std::size_t hostStart = i;
  while (i < url.size() && url[i] != ':' && url[i] != '/') {
    const char c = url[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
      return "a board's host is letters, digits, dots and dashes";
    ++i;
  }
  if (i == hostStart) return "a board's address names a host";
  if (i < url.size() && url[i] == ':') {
    const std::size_t portStart = ++i;
    while (i < url.size() && url[i] >= '0' && url[i] <= '9') ++i;
    if (i == portStart || i - portStart > 5 || std::stol(url.substr(portStart, i - portStart)) > 65535)
      return "a board's port is a number up to 65535";
  }
  if (i < url.size() && url[i] != '/') return "a board's address goes on with a path after its host";
  for (; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c <= ' ' || c >= 127 || c == '"' || c == '\\' || c == '?' || c == '#')
      return "a board's path holds no spaces, control characters, quotes, backslashes, queries or fragments";
  }
  return std::nullopt;
}

std::string folderNameFor(const std::string& url) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (const unsigned char c : url) h = (h ^ c) * 1099511628211ull;
  std::string host;
  const auto start = url.find("://");
  for (std::size_t i = start == std::string::npos ? 0 : start + 3; i < url.size() && host.size() < 40; ++i) {
    const char c = url[i];
    if (c == '/' || c == '?' || c == '#') break;
    host += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-') ? c : '_';
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return host + "-" + std::string(hex, 8);
}

}  // namespace qwel::board
