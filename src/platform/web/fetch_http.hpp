// The board client's transport on the web: the browser's fetch(), CORS, no cookies, no cache, no
// redirects. The browser runs each request on its own; its answer is
// copied into the heap when it comes and handed to its callback at the
// next poll(), from a frame, so the game hears it at a frame's instant.
// Nothing here ever waits.
#pragma once

#include <map>
#include <vector>

#include "seams/http_transport.hpp"

namespace qwel::web {

class FetchHttp final : public HttpTransport {
 public:
  FetchHttp();
  ~FetchHttp() override;
  FetchHttp(const FetchHttp&) = delete;
  FetchHttp& operator=(const FetchHttp&) = delete;

  void send(HttpRequest request, Done done) override;
  void poll() override;
  // A page may not wait: this polls once.
  void waitFor(long ms) override;
  std::size_t pending() const override { return waiting_.size(); }

  // The browser's answer to request id (from the page's callback).
  static void answered(int id, HttpResponse response);

 private:
  int next_ = 0;
  std::map<int, Done> waiting_;
  std::vector<std::pair<int, HttpResponse>> arrived_;
};

}  // namespace qwel::web
