// How the board client's requests travel: one interface, one transport per
// platform (libcurl's multi interface on the desktop, the browser's fetch()
// on the web). Neither blocks the frame loop: a finished request's callback
// runs inside poll(), on the caller's thread, at a frame's instant.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace qwel {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::string body;  // sent as JSON, or as plain text when text is set
  bool text = false;
  std::string bearer;  // the Authorization token; never written anywhere else
  long timeoutMs = 10000;
};

struct HttpResponse {
  long status = 0;  // 0: no answer came (error says why)
  std::string body;
  std::string error;
};

class HttpTransport {
 public:
  using Done = std::function<void(const HttpResponse&)>;
  // An answer larger than this is cut off and counts as no answer.
  static constexpr std::size_t kMaxAnswerBytes = 1 << 20;

  virtual ~HttpTransport() = default;
  virtual void send(HttpRequest request, Done done) = 0;
  // Runs the callbacks of the requests that ended. Never waits.
  virtual void poll() = 0;
  // Polls until no request is left or ms milliseconds have passed, where the
  // platform may wait at all; a browser's page never does, so there it polls once.
  virtual void waitFor(long ms) = 0;
  virtual std::size_t pending() const = 0;
};

}  // namespace qwel
