#include "session/timeline.hpp"

#include <sstream>

#include "session/headless_session.hpp"

namespace qwel {

std::vector<TimedStep> timelineOf(const Script& script, const HeadlessConfig& config, const std::string& scriptName,
                                  bool answersFromScript) {
  const Command* current = nullptr;
  auto where = [&] { return scriptName + ":" + std::to_string(current->line) + ": "; };
  std::ostringstream discard;
  HeadlessConfig quiet = config;
  quiet.quiet = true;
  HeadlessSession session(quiet, discard, discard);
  std::vector<TimedStep> out;
  try {
    for (const Command& c : script.commands) {
      current = &c;
      const std::optional<InputEvent> e = inputEventOf(0, c);
      if (!answersFromScript && e && isAnswer(e->kind))
        throw Failure(2, "'" + commandText(c) +
                             "' answers a platform service; the window's services answer by themselves");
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
  } catch (const Failure& e) {
    if (current == nullptr) throw;
    throw Failure(e.status, where() + e.what());
  } catch (const RandomExhausted& e) {
    if (current == nullptr) throw;
    throw RandomExhausted(where() + e.what());
  }
  return out;
}

}  // namespace qwel
