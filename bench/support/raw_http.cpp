#include "support/raw_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace qwel::support {

namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, left));
}

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string RawAnswer::header(std::string_view name) const {
  std::size_t at = head.find("\r\n");
  while (at != std::string::npos && at + 2 < head.size()) {
    const std::size_t start = at + 2;
    const std::size_t end = head.find("\r\n", start);
    const std::string_view line(head.data() + start, (end == std::string::npos ? head.size() : end) - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && sameLetters(line.substr(0, colon), name)) {
      std::string_view v = line.substr(colon + 1);
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      return std::string(v);
    }
    at = end;
  }
  return "";
}

RawSocket::RawSocket(int port, const std::string& from) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
      inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr) != 1 ||
      bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

RawSocket::~RawSocket() {
  if (fd_ >= 0) close(fd_);
}

RawSocket::RawSocket(RawSocket&& other) noexcept : fd_(other.fd_), pending_(std::move(other.pending_)) {
  other.fd_ = -1;
}

RawSocket& RawSocket::operator=(RawSocket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    pending_ = std::move(other.pending_);
    other.fd_ = -1;
  }
  return *this;
}

bool RawSocket::write(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return fd_ >= 0;
}

void RawSocket::shutdownWrite() {
  if (fd_ >= 0) shutdown(fd_, SHUT_WR);
}

std::optional<RawAnswer> RawSocket::readAnswer(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  auto fill = [&]() {  // false at the end of the stream or the deadline
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, msLeft(deadline)) <= 0) return false;
    char buffer[65536];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  };
  if (fd_ < 0) return std::nullopt;
  std::size_t headEnd;
  while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos)
    if (!fill()) return std::nullopt;
  RawAnswer a;
  a.head = pending_.substr(0, headEnd);
  if (a.head.size() < 12 || a.head.compare(0, 5, "HTTP/") != 0) return std::nullopt;
  a.status = std::atoi(a.head.c_str() + 9);
  const std::string length = a.header("Content-Length");
  const std::size_t bodyLength = length.empty() ? 0 : std::stoul(length);
  while (pending_.size() < headEnd + 4 + bodyLength)
    if (!fill()) return std::nullopt;
  a.body = pending_.substr(headEnd + 4, bodyLength);
  pending_.erase(0, headEnd + 4 + bodyLength);
  return a;
}

bool RawSocket::closedWithin(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (fd_ >= 0) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, msLeft(deadline)) <= 0) return false;
    char buffer[65536];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return true;
  }
  return true;
}

std::string rawGet(const std::string& path, const std::string& extraHeaders) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

std::vector<double> honestLatencies(int port, const std::string& path, int count, bool keepAlive,
                                    const std::string& from, std::chrono::milliseconds timeout) {
  std::vector<double> ms;
  std::optional<RawSocket> kept;
  for (int k = 0; k < count; ++k) {
    const Clock::time_point start = Clock::now();
    if (!keepAlive || !kept || !kept->ok()) kept.emplace(port, from);
    std::optional<RawAnswer> a;
    if (kept->write(rawGet(path))) a = kept->readAnswer(timeout);
    if (!a) kept.reset();
    ms.push_back(a ? std::chrono::duration<double, std::milli>(Clock::now() - start).count() : static_cast<double>(timeout.count()));
  }
  return ms;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double rank = std::ceil(p / 100.0 * static_cast<double>(values.size()));
  const std::size_t at = static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size()))) - 1;
  return values[at];
}

Resident residentOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  Resident r;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) r.currentKiB = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) r.peakKiB = std::atol(line.c_str() + 6);
  }
  return r;
}

}  // namespace qwel::support
