#include "board/http_front.hpp"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace qwel::board {

namespace {

using Clock = std::chrono::steady_clock;

// Each connection's memory: its head and its reading buffer must fit, so it
// also caps the head (request line and headers) at about half of it.
constexpr std::size_t kConnectionMemory = 64 * 1024;
// A body announced past its limit by at most this much is read and dropped
// before its 413, so that a client that sends it whole, as most do, reads
// the answer instead of a reset; a larger one is answered from its head.
constexpr std::size_t kDrainedExcess = 4u << 20;
// How long a stopping front waits for the requests being worked on.
constexpr auto kStopGrace = std::chrono::seconds(15);

std::string addressText(const sockaddr* addr) {
  char text[INET6_ADDRSTRLEN] = "";
  if (addr->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
  } else if (addr->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, text, sizeof text);
    if (std::strncmp(text, "::ffff:", 7) == 0 && std::strchr(text + 7, '.')) return text + 7;
  }
  return text;
}

bool isLoopback(const std::string& address) { return address.rfind("127.", 0) == 0 || address == "::1"; }

bool sameLetters(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A header name is an RFC 9110 token: anything else (a space before the
// colon, a control byte) is how requests get read two ways.
bool isToken(const std::string& name) {
  if (name.empty()) return false;
  for (const unsigned char c : name)
    if (!(std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c))) return false;
  return true;
}

HttpFront& frontOf(void* cls) { return *static_cast<HttpFront*>(cls); }

MHD_Result yes(bool b) { return b ? MHD_YES : MHD_NO; }

MHD_Result onAccept(void* cls, const sockaddr* addr, socklen_t) { return yes(frontOf(cls).admit(addressText(addr))); }

void onConnection(void* cls, MHD_Connection* c, void** context, MHD_ConnectionNotificationCode code) {
  if (code == MHD_CONNECTION_NOTIFY_STARTED) frontOf(cls).opened(c, context);
  else frontOf(cls).closed(context);
}

void onCompleted(void* cls, MHD_Connection* c, void** exchange, MHD_RequestTerminationCode) {
  frontOf(cls).finished(c, exchange);
}

MHD_Result onRequest(void* cls, MHD_Connection* c, const char* url, const char* method, const char* version,
                     const char* data, size_t* size, void** exchange) {
  return static_cast<MHD_Result>(frontOf(cls).request(c, url, method, version, data, size, exchange));
}

}  // namespace

struct HttpFront::Connection {
  std::string address;
  int fd = -1;
  enum class Phase { Head, Body, Working } phase = Phase::Head;
  Clock::time_point since = Clock::now();
  bool capped = false;  // counted in perAddress_
  bool cut = false;     // shut down by a deadline or a limit
};

struct HttpFront::Exchange {
  Connection* connection = nullptr;
  HttpRequest request;
  std::size_t headers = 0, longestHeader = 0;
  std::size_t limit = 0;  // of the body
  bool drain = false;  // the body is over its limit: read, dropped, then refused
  bool dispatched = false;
  std::atomic<bool> done{false};
  HttpResponse answer;  // a worker's, once done
};

HttpFront::HttpFront(HttpApi& api, FrontMetrics& metrics, FrontConfig config)
    : api_(api), metrics_(metrics), config_(std::move(config)), workers_(config_.workers, config_.queueLimit) {
  metrics_.waiting = [this] { return static_cast<std::int64_t>(workers_.waiting()); };
  metrics_.busy = [this] { return static_cast<std::int64_t>(workers_.busy()); };
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(config_.host.c_str(), std::to_string(config_.port).c_str(), &hints, &found) != 0 || !found)
    throw std::runtime_error("not a numeric address: " + config_.host);
  unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  if (found->ai_family == AF_INET6) flags |= MHD_USE_IPv6;
  daemon_ = MHD_start_daemon(
      flags, static_cast<std::uint16_t>(config_.port), onAccept, this, onRequest, this, MHD_OPTION_SOCK_ADDR,
      found->ai_addr, MHD_OPTION_CONNECTION_LIMIT, config_.maxConnections + 16, MHD_OPTION_CONNECTION_TIMEOUT,
      config_.idleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_NOTIFY_COMPLETED,
      onCompleted, this, MHD_OPTION_NOTIFY_CONNECTION, onConnection, this, MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,
      MHD_OPTION_END);
  freeaddrinfo(found);
  if (!daemon_) throw std::runtime_error("cannot listen on " + config_.host + ":" + std::to_string(config_.port));
  port_ = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT)->port;
  // The loop waits on the library's epoll set and on a wake-up of its own,
  // which a worker rings when an answer is ready.
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  poll_ = epoll_create1(EPOLL_CLOEXEC);
  epoll_event in{};
  in.events = EPOLLIN;
  for (const int fd : {MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd, wake_}) {
    in.data.fd = fd;
    if (wake_ < 0 || poll_ < 0 || epoll_ctl(poll_, EPOLL_CTL_ADD, fd, &in) != 0) {
      MHD_stop_daemon(daemon_);
      throw std::runtime_error("cannot wait on the connections");
    }
  }
  thread_ = std::thread([this] { loop(); });
}

HttpFront::~HttpFront() {
  stop();
  close(wake_);
  close(poll_);
}

void HttpFront::turn(int timeoutMs) {
  MHD_UNSIGNED_LONG_LONG due = 0;
  if (MHD_get_timeout(daemon_, &due) == MHD_YES) timeoutMs = static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(due, static_cast<MHD_UNSIGNED_LONG_LONG>(timeoutMs)));
  epoll_event ready[2];
  epoll_wait(poll_, ready, 2, timeoutMs);
  std::uint64_t rung = 0;
  while (read(wake_, &rung, sizeof rung) > 0) {
  }
  MHD_run(daemon_);
}

void HttpFront::wake() {
  const std::uint64_t one = 1;
  (void)!write(wake_, &one, sizeof one);
}

void HttpFront::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void HttpFront::loop() {
  while (!stopping_) {
    turn(100);
    enforceDeadlines();
  }
  // Answers what is being worked on; no new connection is admitted.
  const Clock::time_point grace = Clock::now() + kStopGrace;
  while (inFlight_ > 0 && Clock::now() < grace) turn(50);
  workers_.stop();
  for (int k = 0; k < 5; ++k) turn(20);
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
}

bool HttpFront::admit(const std::string& address) {
  if (stopping_) return false;
  if (open_.size() >= config_.maxConnections) {
    metrics_.limited(Limit::Connections, address);
    return false;
  }
  const bool capped = !(config_.behindProxy && isLoopback(address));
  if (capped) {
    const auto it = perAddress_.find(address);
    if (it != perAddress_.end() && it->second >= config_.perAddressConnections) {
      metrics_.limited(Limit::AddressConnections, address);
      return false;
    }
  }
  return true;
}

void HttpFront::opened(MHD_Connection* c, void** context) {
  auto* conn = new Connection;
  if (const MHD_ConnectionInfo* i = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
    conn->address = addressText(i->client_addr);
  if (const MHD_ConnectionInfo* i = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD))
    conn->fd = i->connect_fd;
  conn->capped = !(config_.behindProxy && isLoopback(conn->address));
  if (conn->capped) ++perAddress_[conn->address];
  open_.insert(conn);
  ++metrics_.connections;
  *context = conn;
}

void HttpFront::closed(void** context) {
  auto* conn = static_cast<Connection*>(*context);
  if (!conn) return;
  if (conn->capped) {
    const auto it = perAddress_.find(conn->address);
    if (it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
  }
  open_.erase(conn);
  --metrics_.connections;
  delete conn;
  *context = nullptr;
}

void HttpFront::finished(MHD_Connection* c, void** exchange) {
  // A suspended request is never ended by the library, so no worker holds
  // an exchange that ends here.
  delete static_cast<Exchange*>(*exchange);
  *exchange = nullptr;
  if (const MHD_ConnectionInfo* i = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT)) {
    if (auto* conn = static_cast<Connection*>(i->socket_context)) {
      conn->phase = Connection::Phase::Head;
      conn->since = Clock::now();
    }
  }
}

void HttpFront::enforceDeadlines() {
  const Clock::time_point now = Clock::now();
  for (Connection* conn : open_) {
    if (conn->cut || conn->fd < 0) continue;
    const bool head = conn->phase == Connection::Phase::Head && now - conn->since > config_.headDeadline;
    const bool body = conn->phase == Connection::Phase::Body && now - conn->since > config_.bodyDeadline;
    if (!head && !body) continue;
    // The library sees the end of the stream at its next turn and closes
    // the connection itself; the descriptor stays its own until then.
    conn->cut = true;
    shutdown(conn->fd, SHUT_RDWR);
    metrics_.limited(head ? Limit::HeadDeadline : Limit::BodyDeadline, conn->address);
  }
}

int HttpFront::request(MHD_Connection* c, const char* url, const char* method, const char* version,
                       const char* data, std::size_t* size, void** exchange) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  Connection* conn = info ? static_cast<Connection*>(info->socket_context) : nullptr;
  if (!conn) return MHD_NO;
  if (!*exchange) {
    // The head is in: the body, if any, is next.
    auto* ex = new Exchange;
    *exchange = ex;
    ex->connection = conn;
    ex->request.method = method;
    ex->request.path = url;
    ex->request.remote_addr = conn->address;
    MHD_get_connection_values(
        c, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) {
          auto& e = *static_cast<Exchange*>(cls);
          const std::string v = value ? value : "";
          e.longestHeader = std::max(e.longestHeader, std::strlen(key) + v.size());
          if (++e.headers <= 1024) e.request.headers.emplace(key, v);
          return MHD_YES;
        },
        ex);
    MHD_get_connection_values(
        c, MHD_GET_ARGUMENT_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) {
          static_cast<Exchange*>(cls)->request.params.emplace(key, value ? value : "");
          return MHD_YES;
        },
        ex);
    conn->phase = Connection::Phase::Body;
    conn->since = Clock::now();
    if (const auto refusal = screenHead(*ex, version)) return send(c, *ex, *refusal, true);
    return MHD_YES;
  }
  Exchange& ex = *static_cast<Exchange*>(*exchange);
  if (*size != 0 && ex.drain) {
    *size = 0;
    return MHD_YES;
  }
  if (ex.drain)
    return send(c, ex,
                api_.refusal(ex.request, 413, "too_large", "the body is over " + std::to_string(ex.limit) + " bytes"),
                false);
  if (*size != 0) {
    if (ex.request.body.size() + *size > ex.limit) {
      // A streamed (chunked) body past its limit: no answer can be queued
      // while a body is read, so the 413 is written here, and the
      // connection closed, before another byte of it is taken.
      metrics_.limited(Limit::BodyTooLarge, conn->address);
      const HttpResponse r =
          api_.refusal(ex.request, 413, "too_large", "the body is over " + std::to_string(ex.limit) + " bytes");
      std::string raw = "HTTP/1.1 413 Content Too Large\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(r.body.size()) + "\r\n";
      for (const auto& [name, value] : r.headers) raw += name + ": " + value + "\r\n";
      raw += "\r\n" + r.body;
      if (!conn->cut && conn->fd >= 0) (void)::send(conn->fd, raw.data(), raw.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      metrics_.answered(413, r.error, ex.request.method, ex.request.path, api_.clientAddress(ex.request));
      return MHD_NO;
    }
    ex.request.body.append(data, *size);
    *size = 0;
    return MHD_YES;
  }
  if (ex.done) {
    --inFlight_;
    return send(c, ex, ex.answer, false);
  }
  if (!ex.dispatched) dispatch(c, ex);
  return MHD_YES;
}

std::unique_ptr<HttpResponse> HttpFront::screenHead(Exchange& ex, const std::string& version) {
  const HttpRequest& req = ex.request;
  auto refuse = [&](Limit limit, int status, const char* code, const std::string& message) {
    metrics_.limited(limit, ex.connection->address);
    return std::make_unique<HttpResponse>(api_.refusal(req, status, code, message));
  };
  if (ex.headers > config_.maxHeaders || ex.longestHeader > config_.maxHeaderBytes)
    return refuse(Limit::HeadTooLarge, 431, "too_large",
                  "a request takes at most " + std::to_string(config_.maxHeaders) + " headers of at most " +
                      std::to_string(config_.maxHeaderBytes) + " bytes each");
  for (const auto& [name, value] : req.headers)
    if (!isToken(name)) return refuse(Limit::Smuggling, 400, "bad_request", "a header's name is malformed");
  const std::size_t lengths = req.headers.count("Content-Length"), codings = req.headers.count("Transfer-Encoding");
  if (lengths > 1 || codings > 1 || (lengths && codings))
    return refuse(Limit::Smuggling, 400, "bad_request",
                  "a request has one Content-Length or one Transfer-Encoding, not both nor twice");
  if (codings && (!sameLetters(req.get_header_value("Transfer-Encoding"), "chunked") || version == "HTTP/1.0"))
    return refuse(Limit::Smuggling, 400, "bad_request", "the only Transfer-Encoding taken is chunked, on HTTP/1.1");
  ex.limit = api_.bodyLimit(req.method, req.path);
  if (lengths) {
    const std::string length = req.get_header_value("Content-Length");
    if (length.empty() || length.size() > 18 ||
        !std::all_of(length.begin(), length.end(), [](char d) { return d >= '0' && d <= '9'; }))
      return refuse(Limit::Smuggling, 400, "bad_request", "the Content-Length is not a whole number");
    const std::uint64_t announced = std::stoull(length);
    if (announced > ex.limit + kDrainedExcess)
      return refuse(Limit::BodyTooLarge, 413, "too_large", "the body is over " + std::to_string(ex.limit) + " bytes");
    if (announced > ex.limit) {
      metrics_.limited(Limit::BodyTooLarge, ex.connection->address);
      ex.drain = true;
    }
  }
  return nullptr;
}

int HttpFront::send(MHD_Connection* c, Exchange& ex, const HttpResponse& res, bool close) {
  // The library writes the head and a buffered body together, with
  // TCP_NODELAY, so a kept-alive answer does not wait for an ACK.
  MHD_Response* r = MHD_create_response_from_buffer(res.body.size(), const_cast<char*>(res.body.data()),
                                                    MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  for (const auto& [name, value] : res.headers) MHD_add_response_header(r, name.c_str(), value.c_str());
  if (close) MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
  metrics_.answered(res.status, res.error, ex.request.method, ex.request.path, api_.clientAddress(ex.request));
  const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(res.status), r);
  MHD_destroy_response(r);
  return queued;
}

void HttpFront::dispatch(MHD_Connection* c, Exchange& ex) {
  ex.dispatched = true;
  ex.connection->phase = Connection::Phase::Working;
  ++inFlight_;
  // Suspended first: a worker's resume must find it suspended.
  MHD_suspend_connection(c);
  Exchange* e = &ex;
  const bool queued = workers_.submit([this, c, e] {
    try {
      e->answer = api_.handle(e->request);
    } catch (const std::exception&) {
      e->answer = api_.refusal(e->request, 500, "internal", "the server failed; nothing was stored");
    }
    e->done = true;
    MHD_resume_connection(c);
    wake();
  });
  if (!queued) {
    metrics_.limited(Limit::Busy, ex.connection->address);
    ex.answer = api_.refusal(ex.request, 503, "unavailable", "the server is busy; try again later");
    ex.answer.set_header("Retry-After", "1");
    ex.done = true;
    MHD_resume_connection(c);
  }
}

}  // namespace qwel::board
