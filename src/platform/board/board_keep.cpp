/*
 * Turns spare tickets and queued replays into JSON text and back. Writer and reader must agree on
 * the keys: at() throws for a missing one and get() for a wrong type, before the readers check the
 * values themselves.
 */
#include "platform/board/board_keep.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace qwel::board {

using nlohmann::json;

std::string spareText(const SpareTicket& s) {
  const json doc = {{"ticket", s.ticket.id},         {"seed", s.ticket.seed},       {"platform", s.ticket.platform},
                    {"expires_at", s.ticket.expiresAt}, {"fetched_at", s.fetchedAt}};
  return doc.dump(2);
}

SpareTicket spareFromText(const std::string& text, const std::string& platform) {
  const json doc = json::parse(text);
  SpareTicket s;
  s.ticket.id = doc.at("ticket").get<std::string>();
  s.ticket.seed = doc.at("seed").get<std::uint32_t>();
  s.ticket.platform = doc.at("platform").get<std::string>();
  s.ticket.expiresAt = doc.at("expires_at").get<std::string>();
  s.fetchedAt = doc.at("fetched_at").get<std::int64_t>();
  // Seed 0 is refused, and so is a ticket for another platform, even when it was found under this
  // platform's name.
  if (!plainId(s.ticket.id) || s.ticket.seed < 1 || s.ticket.platform != platform)
    throw std::runtime_error("it holds no ticket for " + platform);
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
