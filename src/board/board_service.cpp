#include "board/board_service.hpp"

#include <time.h>

#include <array>
#include <chrono>

#include "app/host/platform_kind.hpp"
#include "board/display_name.hpp"
#include "board/refusal.hpp"
#include "board/secrets.hpp"
#include "board/thread_cpu.hpp"
#include "services/game_config.hpp"

namespace qwel::board {

namespace {

using nlohmann::json;

constexpr std::size_t kIdBytes = 16, kTokenBytes = 32;
constexpr std::array<int, 5> kAchievementPotions{15, 30, 50, 75, 99};

json orNull(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

json pageJson(const BoardPage& p) {
  json entries = json::array();
  for (const BoardEntry& e : p.entries)
    entries.push_back({{"rank", e.rank}, {"player", e.player}, {"name", orNull(e.name)}, {"score", e.score}});
  return {{"entries", entries}, {"total", p.total}};
}

[[noreturn]] void notFound(const std::string& what) { throw Refusal(404, "not_found", what); }

}  // namespace

std::string isoUtc(std::int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  tm parts{};
  gmtime_r(&t, &parts);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

BoardService::BoardService(BoardStore& store, ServiceConfig config)
    : store_(store), config_(std::move(config)), kept_(config_.keptSessions, config_.keptIdle) {}

std::int64_t BoardService::now() const {
  if (config_.now) return config_.now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

json BoardService::registerPlayer() {
  const std::string id = randomHex(kIdBytes), token = randomHex(kTokenBytes);
  store_.addPlayer(id, sha256Hex(token), now());
  return {{"player", id}, {"token", token}};
}

PlayerRow BoardService::authenticate(const std::string& authorization) {
  static const std::string kScheme = "Bearer ";
  const std::string token = authorization.rfind(kScheme, 0) == 0 ? authorization.substr(kScheme.size()) : "";
  if (!isHex(token, 2 * kTokenBytes)) throw Refusal(401, "unauthorized", "a bearer token is needed");
  const std::string hash = sha256Hex(token);
  const std::optional<PlayerRow> p = store_.playerByTokenHash(hash);
  if (!p || !equalInConstantTime(p->tokenHash, hash)) throw Refusal(401, "unauthorized", "the token is not known");
  return *p;
}

json BoardService::setName(const PlayerRow& p, const json& body) {
  if (!body.contains("name") || !body["name"].is_string())
    throw Refusal(400, "bad_request", "the body needs a \"name\" text");
  std::string why;
  const std::optional<std::string> name = acceptedName(body["name"].get<std::string>(), why);
  if (!name) throw Refusal(422, "bad_name", why);
  store_.setName(p.id, *name);
  return {{"player", p.id}, {"name", *name}};
}

json BoardService::achievements(const Standing& s) const {
  json ids = json::array();
  for (std::size_t i = 0; i < kAchievementPotions.size(); ++i)
    if (s.best && *s.best >= kAchievementPotions[i]) ids.push_back(gameConfig().playGamesAchievements[i]);
  return ids;
}

json BoardService::figures(const std::string& player) {
  const Standing s = store_.standing(player);
  return {{"best", s.best ? json(*s.best) : json(nullptr)},
          {"rank", s.rank ? json(*s.rank) : json(nullptr)},
          {"achievements", achievements(s)},
          {"under_review", store_.scoresUnderReview(player)}};
}

json BoardService::me(const PlayerRow& p) {
  json out = figures(p.id);
  out["player"] = p.id;
  out["name"] = orNull(p.name);
  return out;
}

json BoardService::achievementsOf(const std::string& player) {
  if (!isHex(player, 2 * kIdBytes) || !store_.player(player)) notFound("no such player");
  return {{"achievements", achievements(store_.standing(player))}};
}

json BoardService::issueTicket(const PlayerRow& p, const json& body) {
  const json platform = body.value("platform", json());
  if (!platform.is_string() || !platformNamed(platform.get<std::string>()))
    throw Refusal(400, "bad_request", "\"platform\" must be \"android\" or \"ios\"");
  TicketRow t;
  t.id = randomHex(kIdBytes);
  t.player = p.id;
  t.seed = randomSeed();
  t.platform = platform.get<std::string>();
  t.issuedAt = now();
  t.expiresAt = t.issuedAt + config_.ticketSeconds;
  store_.addTicket(t);
  return {{"ticket", t.id}, {"seed", t.seed}, {"platform", t.platform}, {"expires_at", isoUtc(t.expiresAt)}};
}

json BoardService::postReplay(const PlayerRow& p, const std::string& ticketId, const std::string& body,
                              const std::optional<Continuation>& continues) {
  if (const std::int64_t wait = penalty_.waitFor(p.id, now()))
    throw Refusal(429, "rate_limited", "the player's last replay was refused: the next may come in " +
                                           std::to_string(wait) + " s", wait);
  const auto cpuStart = threadCpuTime();
  try {
    json out = [&] {
      if (!isHex(ticketId, 2 * kIdBytes)) notFound("no such ticket");
      const std::optional<TicketRow> t = store_.ticket(ticketId);
      if (!t) notFound("no such ticket");
      if (t->player != p.id) throw Refusal(403, "not_your_ticket", "the ticket belongs to another player");
      if (!continues) return verifyAndRecord(p, *t, body, readReplay(body, config_.maxReplayBytes));
      // The client's idea of the accepted replay is out of date (an answer
      // lost, a post from elsewhere): it sends the whole replay instead.
      const std::string& accepted = t->accepted.value_or("");
      if (!t->accepted || t->revision != continues->revision || continues->from > accepted.size() ||
          (continues->from > 0 && accepted[continues->from - 1] != '\n'))
        throw Refusal(409, "replay_conflict",
                      "the ticket's accepted replay is not the one this post carries on; post the whole replay");
      const std::string text = accepted.substr(0, continues->from) + body;
      return verifyAndRecord(p, *t, text, readReplay(text, config_.maxReplayBytes));
    }();
    penalty_.accepted(p.id);
    return out;
  } catch (const Refusal& r) {
    // Refused for what the replay holds, once read or played.
    if (r.status == 422)
      penalty_.refused(p.id, now(), std::chrono::duration<double>(threadCpuTime() - cpuStart).count());
    throw;
  }
}

json BoardService::verifyAndRecord(const PlayerRow& p, const TicketRow& t, const std::string& text,
                                   const ReplayText& replay) {
  if (*replay.script.settings.seed != t.seed)
    throw Refusal(422, "wrong_seed", "the replay's seed is not the ticket's (" + std::to_string(t.seed) + ")");
  if (nameOf(*replay.script.settings.platform) != t.platform)
    throw Refusal(422, "wrong_platform", "the replay's platform is not the ticket's (" + t.platform + ")");
  if (t.accepted) {
    const ReplayRelation relation = relate(readReplay(*t.accepted, std::string::npos), replay);
    if (relation == ReplayRelation::Repeat) {
      json out = figures(p.id);
      out["games"] = json::array();
      out["revision"] = t.revision;
      return out;
    }
    if (relation == ReplayRelation::Conflict)
      throw Refusal(409, "replay_conflict", "the replay does not extend the ticket's accepted replay");
  }
  if (t.closed) throw Refusal(410, "ticket_closed", "the ticket is closed: its session has ended");
  if (now() >= t.expiresAt) throw Refusal(410, "ticket_expired", "the ticket expired at " + isoUtc(t.expiresAt));

  // No more game time than the ticket has existed for, no more inputs than
  // that time holds: checked before playing, and the time again while playing.
  const Micros allowed = gameTimeAllowed(t.issuedAt, now(), config_.clockSlackSeconds);
  checkReplayBounds(replay, allowed);
  VerifyLimits limits = config_.verify;
  limits.maxGameTime = allowed;
  // The session's verification as the last post left it plays only what
  // this one adds (which extends it); without it, the whole session is
  // played from start-up.
  std::unique_ptr<SessionVerification> session;
  if (t.accepted && plainInputsOnly(replay)) session = kept_.take(t.id, t.revision);
  if (!session) session = std::make_unique<SessionVerification>(replay, config_.assets);
  const Verification v = session->play(replay, limits);
  inputsPlayed_ += v.inputsPlayed;
  if (v.games.size() < static_cast<std::size_t>(t.games))
    throw Refusal(409, "replay_conflict", "the replay proves fewer games than the ticket has recorded");
  std::vector<NewGame> added;
  json games = json::array();
  for (std::size_t k = static_cast<std::size_t>(t.games); k < v.games.size(); ++k) {
    const int number = static_cast<int>(k + 1);
    added.push_back({number, v.games[k].score, v.games[k].flagged, v.games[k].reasons});
    games.push_back({{"game", number}, {"score", v.games[k].score}, {"flagged", v.games[k].flagged}});
  }
  if (!store_.acceptReplay(t, text, !v.endsInGameOver, added, now()))
    throw Refusal(409, "replay_conflict", "another post to this ticket was accepted meanwhile");
  // Kept for the session's next post while the ticket takes more.
  if (v.endsInGameOver && session->resumable()) kept_.put(t.id, t.revision + 1, std::move(session));
  json out = figures(p.id);
  out["games"] = games;
  out["revision"] = t.revision + 1;
  return out;
}

json BoardService::top(int limit, std::int64_t offset) { return pageJson(store_.top(limit, offset)); }

json BoardService::around(const std::string& player, int span) {
  if (!isHex(player, 2 * kIdBytes) || !store_.player(player)) notFound("no such player");
  const Standing s = store_.standing(player);
  if (!s.rank) return pageJson({{}, store_.top(1, 0).total});
  const std::int64_t offset = std::max<std::int64_t>(0, *s.rank - 1 - span);
  return pageJson(store_.top(static_cast<int>(*s.rank - offset + span), offset));
}

json BoardService::flagged(int limit, std::int64_t offset) { return pageJson(store_.flagged(limit, offset)); }

}  // namespace qwel::board
