// The desktop's transport: libcurl's multi interface (the library loaded at
// run time), driven by poll() from the frame. A finished request's callback
// runs inside poll(), on the caller's thread. Only waitFor() waits, for the
// few moments outside the frame loop that may (before the first frame, at exit).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "seams/http_transport.hpp"

namespace qwel::board {

struct CurlLibrary;

// libcurl's file name as Debian ships it.
constexpr const char* kCurlLibrary = "libcurl.so.4";

class HttpClient final : public HttpTransport {
 public:
  // Over libcurl as loaded; the default loads the system's, and throws
  // std::runtime_error when it cannot.
  explicit HttpClient(const CurlLibrary& curl);
  HttpClient();
  // The client over the library by that name or path; nothing when it
  // cannot be loaded, and why says what failed.
  static std::unique_ptr<HttpClient> open(const std::string& library, std::string& why);
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void send(HttpRequest request, Done done) override;
  // Moves every transfer on as far as it can go now, and runs the callbacks
  // of those that ended. Never waits.
  void poll() override;
  // Polls until no transfer is left or ms milliseconds have passed.
  void waitFor(long ms) override;
  std::size_t pending() const override { return transfers_.size(); }

 private:
  struct Transfer;
  const CurlLibrary& curl_;
  void* multi_;
  std::map<void*, std::unique_ptr<Transfer>> transfers_;
};

}  // namespace qwel::board
