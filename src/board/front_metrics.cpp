#include "board/front_metrics.hpp"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace qwel::board {

namespace {

constexpr int kLinesPerSecond = 20;  // per kind of line: a flood is summed up, not written out
constexpr Limit kAllLimits[] = {Limit::HeadDeadline, Limit::BodyDeadline, Limit::AddressConnections,
                                Limit::Connections,  Limit::HeadTooLarge, Limit::BodyTooLarge,
                                Limit::Smuggling,    Limit::Busy};

}  // namespace

const char* limitName(Limit limit) {
  switch (limit) {
    case Limit::HeadDeadline: return "head_deadline";
    case Limit::BodyDeadline: return "body_deadline";
    case Limit::AddressConnections: return "address_connections";
    case Limit::Connections: return "connections";
    case Limit::HeadTooLarge: return "head_too_large";
    case Limit::BodyTooLarge: return "body_too_large";
    case Limit::Smuggling: return "smuggling";
    case Limit::Busy: return "busy";
  }
  return "unknown";
}

std::string logValue(const std::string& text) {
  const std::string cut = text.size() > 200 ? text.substr(0, 200) : text;
  bool plain = !cut.empty();
  for (const unsigned char c : cut) plain = plain && c > ' ' && c < 0x7f && c != '"' && c != '=' && c != '\\';
  if (plain) return cut;
  std::string quoted = "\"";
  for (const unsigned char c : cut) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < ' ' || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      quoted += hex;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

FrontMetrics::FrontMetrics(Sink sink) : sink_(std::move(sink)) {
  if (!sink_) sink_ = [](const std::string& line) { std::cerr << line << '\n'; };
}

void FrontMetrics::answered(int status, const std::string& error, const std::string& method,
                            const std::string& path, const std::string& address) {
  {
    std::lock_guard lock(mutex_);
    ++answers_[status];
    if (status < 400) return;
    ++refusals_[{status, error}];
  }
  log("refused " + error,
      "event=refused status=" + std::to_string(status) + " error=" + logValue(error.empty() ? "none" : error) +
          " method=" + logValue(method) + " path=" + logValue(path) + " address=" + logValue(address));
}

void FrontMetrics::limited(Limit limit, const std::string& address) {
  {
    std::lock_guard lock(mutex_);
    ++limits_[limit];
  }
  log(std::string("limit ") + limitName(limit),
      std::string("event=limit limit=") + limitName(limit) + " address=" + logValue(address));
}

std::uint64_t FrontMetrics::limitCount(Limit limit) const {
  std::lock_guard lock(mutex_);
  const auto it = limits_.find(limit);
  return it == limits_.end() ? 0 : it->second;
}

void FrontMetrics::log(const std::string& kind, const std::string& line) {
  std::string out;
  {
    std::lock_guard lock(mutex_);
    Throttle& t = throttles_[kind];
    const auto now = std::chrono::steady_clock::now();
    if (now - t.second >= std::chrono::seconds(1)) {
      t.second = now;
      t.written = 0;
    }
    if (t.written >= kLinesPerSecond) {
      ++t.dropped;
      return;
    }
    ++t.written;
    out = "qwel-board: " + line;
    if (t.dropped) out += " dropped_before=" + std::to_string(std::exchange(t.dropped, 0));
  }
  sink_(out);
}

std::string FrontMetrics::text() const {
  std::ostringstream s;
  std::lock_guard lock(mutex_);
  s << "# HELP qwel_board_answers_total Answers sent, by HTTP status.\n"
       "# TYPE qwel_board_answers_total counter\n";
  for (const auto& [status, n] : answers_) s << "qwel_board_answers_total{status=\"" << status << "\"} " << n << '\n';
  s << "# HELP qwel_board_refusals_total Refusals (4xx and 5xx answers), by status and error code.\n"
       "# TYPE qwel_board_refusals_total counter\n";
  for (const auto& [key, n] : refusals_)
    s << "qwel_board_refusals_total{status=\"" << key.first << "\",error=\"" << key.second << "\"} " << n << '\n';
  s << "# HELP qwel_board_limits_total Limits met by connections and requests, by limit.\n"
       "# TYPE qwel_board_limits_total counter\n";
  for (const Limit l : kAllLimits) {
    const auto it = limits_.find(l);
    s << "qwel_board_limits_total{limit=\"" << limitName(l) << "\"} " << (it == limits_.end() ? 0 : it->second)
      << '\n';
  }
  s << "# HELP qwel_board_connections Connections open.\n# TYPE qwel_board_connections gauge\n"
    << "qwel_board_connections " << connections.load() << '\n';
  s << "# HELP qwel_board_requests_waiting Requests waiting for a worker.\n"
       "# TYPE qwel_board_requests_waiting gauge\n"
    << "qwel_board_requests_waiting " << (waiting ? waiting() : 0) << '\n';
  s << "# HELP qwel_board_workers_busy Workers running a request.\n# TYPE qwel_board_workers_busy gauge\n"
    << "qwel_board_workers_busy " << (busy ? busy() : 0) << '\n';
  return s.str();
}

}  // namespace qwel::board
