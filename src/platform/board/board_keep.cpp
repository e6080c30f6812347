#include "platform/board/board_keep.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace qwel::board {

using nlohmann::json;

namespace {
constexpr std::int64_t kEarliestFetch = 946684800;   // 2000-01-01T00:00:00Z
constexpr std::int64_t kLatestFetch = 32503680000;   // 3000-01-01T00:00:00Z
}  // namespace

std::string spareText(const SpareTicket& s) {
  const json doc = {{"ticket", s.ticket.id},         {"seed", s.ticket.seed},       {"platform", s.ticket.platform},
                    {"expires_at", s.ticket.expiresAt}, {"fetched_at", s.fetchedAt}};
  return doc.dump(2);
}

SpareTicket spareFromText(const std::string& text, const std::string& platform) {
  // As strictly as the board's answer: it was one, and is played on as one.
  SpareTicket s;
  s.ticket = ticketFrom(text, platform);
  const json doc = json::parse(text);
  const auto at = doc.find("fetched_at");
  if (at == doc.end() || !at->is_number_integer()) throw std::runtime_error("\"fetched_at\" is not a whole number");
  // A sane time: this century or a few after it, and before the ticket runs out.
  const std::int64_t fetched = at->is_number_unsigned() && at->get<std::uint64_t>() > kLatestFetch
                                   ? kLatestFetch + 1
                                   : at->get<std::int64_t>();
  if (fetched < kEarliestFetch || fetched > kLatestFetch || fetched > *parseUtc(s.ticket.expiresAt))
    throw std::runtime_error("\"fetched_at\" is not a time the ticket could have been fetched at");
  s.fetchedAt = fetched;
  return s;
}

std::string queuedText(const QueuedReplay& q) { return json{{"ticket", q.ticket}, {"replay", q.replay}}.dump(); }

QueuedReplay queuedFromText(const std::string& text) {
  const json doc = json::parse(text);
  QueuedReplay q{doc.at("ticket").get<std::string>(), doc.at("replay").get<std::string>()};
  // The ticket becomes a file name and part of a request, so it must be plain.
  if (!plainId(q.ticket)) throw std::runtime_error("its ticket is not a plain id");
  if (q.replay.empty()) throw std::runtime_error("its replay is empty");
  return q;
}

}  // namespace qwel::board
