// HTTP requests that never block the frame loop: libcurl's multi interface
// (the library loaded at run time), driven by poll() from the frame. A finished request's callback runs inside
// poll(), on the caller's thread. Only waitFor() waits, for the few moments
// outside the frame loop that may (before the first frame, at exit).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qwel::board {

struct CurlLibrary;

// libcurl's file name as Debian ships it.
constexpr const char* kCurlLibrary = "libcurl.so.4";

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::string body;  // sent as JSON, or as plain text when text is set
  bool text = false;
  std::string bearer;  // the Authorization token; never written anywhere else
  long timeoutMs = 10000;
};

struct HttpResponse {
  long status = 0;    // 0: no answer came (error says why)
  std::string body;
  std::string error;
};

class HttpClient {
 public:
  using Done = std::function<void(const HttpResponse&)>;
  // An answer larger than this is cut off and counts as no answer.
  static constexpr std::size_t kMaxAnswerBytes = 1 << 20;

  // Over libcurl as loaded; the default loads the system's, and throws
  // std::runtime_error when it cannot.
  explicit HttpClient(const CurlLibrary& curl);
  HttpClient();
  // The client over the library by that name or path; nothing when it
  // cannot be loaded, and why says what failed.
  static std::unique_ptr<HttpClient> open(const std::string& library, std::string& why);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void send(HttpRequest request, Done done);
  // Moves every transfer on as far as it can go now, and runs the callbacks
  // of those that ended. Never waits.
  void poll();
  // Polls until no transfer is left or ms milliseconds have passed.
  void waitFor(long ms);
  std::size_t pending() const { return transfers_.size(); }

 private:
  struct Transfer;
  const CurlLibrary& curl_;
  void* multi_;
  std::map<void*, std::unique_ptr<Transfer>> transfers_;
};

}  // namespace qwel::board
