// The board's operations, apart from HTTP: registering, names, tickets,
// verifying posted replays and the board's pages. Answers are the JSON
// bodies of the protocol (docs/board-protocol.md); refusals are thrown as
// Refusal. Holds nothing that changes: every request is answered from the
// database.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "board/board_store.hpp"
#include "board/refusal_penalty.hpp"
#include "board/replay_bounds.hpp"
#include "board/verification_cache.hpp"
#include "board/verifier.hpp"

namespace qwel::board {

struct ServiceConfig {
  std::string assets;  // the game's baked assets, for verification
  std::size_t maxReplayBytes = 1 << 20;
  VerifyLimits verify;
  std::int64_t ticketSeconds = 7 * 24 * 3600;
  // The game time a session may have beyond its ticket's age (replay_bounds.hpp).
  std::int64_t clockSlackSeconds = kClockSlackSeconds;
  // Open sessions whose verification is kept for their next post, and how
  // long one is kept unused.
  std::size_t keptSessions = 1024;
  std::chrono::seconds keptIdle{30 * 60};
  // Unix seconds; the system clock when not set (tests move it).
  std::function<std::int64_t()> now;
};

// A post that carries on the ticket's accepted replay: its body is the
// replay from byte `from` of the replay accepted at `revision`.
struct Continuation {
  std::int64_t revision = 0;
  std::size_t from = 0;
};

class BoardService {
 public:
  BoardService(BoardStore& store, ServiceConfig config);

  nlohmann::json registerPlayer();
  // The player an Authorization header names; throws 401 otherwise.
  PlayerRow authenticate(const std::string& authorization);
  nlohmann::json setName(const PlayerRow& p, const nlohmann::json& body);
  nlohmann::json me(const PlayerRow& p);
  nlohmann::json achievementsOf(const std::string& player);
  nlohmann::json issueTicket(const PlayerRow& p, const nlohmann::json& body);
  nlohmann::json postReplay(const PlayerRow& p, const std::string& ticket, const std::string& replay,
                            const std::optional<Continuation>& continues = std::nullopt);
  nlohmann::json top(int limit, std::int64_t offset);
  nlohmann::json around(const std::string& player, int span);
  nlohmann::json flagged(int limit, std::int64_t offset);

  std::size_t maxReplayBytes() const { return config_.maxReplayBytes; }
  // The inputs verifications have played, all told: what posts cost.
  std::uint64_t inputsPlayed() const { return inputsPlayed_; }

 private:
  std::int64_t now() const;
  nlohmann::json achievements(const Standing& s) const;
  nlohmann::json figures(const std::string& player);
  nlohmann::json verifyAndRecord(const PlayerRow& p, const TicketRow& t, const std::string& text, const ReplayText& replay);
  BoardStore& store_;
  ServiceConfig config_;
  RefusalPenalty penalty_;
  VerificationCache kept_;
  std::atomic<std::uint64_t> inputsPlayed_{0};
};

// An ISO-8601 UTC time with seconds for Unix seconds.
std::string isoUtc(std::int64_t unixSeconds);

}  // namespace qwel::board
