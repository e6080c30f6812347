#include "board/metrics_endpoint.hpp"

#include <microhttpd.h>
#include <netdb.h>

#include <cstring>
#include <stdexcept>

namespace qwel::board {

namespace {

MHD_Result serveMetrics(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                        const char*, size_t*, void**) {
  const bool found = std::strcmp(url, "/metrics") == 0;
  const bool get = std::strcmp(method, "GET") == 0;
  const std::string body = found && get ? static_cast<const FrontMetrics*>(cls)->text()
                           : found      ? "only GET is taken here\n"
                                        : "no such path; the metrics are at /metrics\n";
  MHD_Response* r =
      MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE,
                          found && get ? "text/plain; version=0.0.4; charset=utf-8" : "text/plain; charset=utf-8");
  const MHD_Result queued = MHD_queue_response(c, found && get ? 200 : found ? 405 : 404, r);
  MHD_destroy_response(r);
  return queued;
}

}  // namespace

MetricsEndpoint::MetricsEndpoint(const FrontMetrics& metrics, const std::string& host, int port)
    : metrics_(metrics) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
    throw std::runtime_error("not a numeric address: " + host);
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL;
  if (found->ai_family == AF_INET6) flags |= MHD_USE_IPv6;
  // A scraper or two: a few connections, closed when idle.
  daemon_ = MHD_start_daemon(flags, static_cast<std::uint16_t>(port), nullptr, nullptr, serveMetrics,
                             const_cast<FrontMetrics*>(&metrics_), MHD_OPTION_SOCK_ADDR, found->ai_addr,
                             MHD_OPTION_CONNECTION_LIMIT, 8u, MHD_OPTION_CONNECTION_TIMEOUT, 5u, MHD_OPTION_END);
  freeaddrinfo(found);
  if (!daemon_) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  port_ = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT)->port;
}

MetricsEndpoint::~MetricsEndpoint() { MHD_stop_daemon(daemon_); }

}  // namespace qwel::board
