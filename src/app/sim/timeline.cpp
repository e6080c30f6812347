#include "app/sim/timeline.hpp"

#include <sstream>

namespace qwel::sim {

std::vector<TimedStep> timelineOf(const Script& script, const SessionConfig& config, const std::string& scriptName,
                                  bool answersFromScript) {
  const Command* current = nullptr;
  auto where = [&] { return scriptName + ":" + std::to_string(current->line) + ": "; };
  std::ostringstream discard;
  SessionConfig quiet = config;
  quiet.quiet = true;
  Session session(quiet, discard, discard);
  std::vector<TimedStep> out;
  try {
    for (const Command& c : script.commands) {
      current = &c;
      const std::optional<InputEvent> e = inputEventOf(0, c);
      if (!answersFromScript && e && isAnswer(e->kind))
        throw SimFailure(2, "'" + commandText(c) + "' answers a platform service; the window's services answer by themselves");
      if (!c.name.empty() && c.kind != Command::Kind::PgScores) session.named(c.name);
    }
    session.host().onRecord = [&](const InputEvent& e) { out.push_back({e.at, e}); };
    session.start();
    for (const Command& c : script.commands) {
      current = &c;
      if (c.kind == Command::Kind::Dump)
        out.push_back({session.runtime().now(), std::nullopt});
      else
        session.run(c);
    }
  } catch (const SimFailure& e) {
    if (current == nullptr) throw;
    throw SimFailure(e.status, where() + e.what());
  } catch (const RandomExhausted& e) {
    if (current == nullptr) throw;
    throw RandomExhausted(where() + e.what());
  }
  return out;
}

}  // namespace qwel::sim
