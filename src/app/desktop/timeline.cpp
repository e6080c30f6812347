/*
 * Runs a script through a quiet sim session to get a flat list of timed inputs, and writes a
 * recorded session back out as script text. The first direction checks the whole script before
 * starting the session, then collects what the session reports through its input trace. The second
 * turns the absolute instants of the inputs into waits between them.
 */
#include "app/desktop/timeline.hpp"

#include <sstream>

#include "platform/sim/sim_output.hpp"

namespace qwel::desktop {

namespace {
bool answersAService(sim::Command::Kind k) {
  using K = sim::Command::Kind;
  return k == K::GcAuth || k == K::GcScore || k == K::GcNoScore || k == K::PgSignIn || k == K::PgScores ||
         k == K::PictureLoaded || k == K::PictureFailed || k == K::ShareDone;
}
}  // namespace

std::vector<TimedInput> timelineOf(const sim::Script& script, const sim::SessionConfig& config,
                                   const std::string& scriptName) {
  const sim::Command* current = nullptr;
  // Reads `current` when called, so a failure is named by the line being handled at that moment.
  auto where = [&] { return scriptName + ":" + std::to_string(current->line) + ": "; };
  std::ostringstream discard;
  sim::SessionConfig quiet = config;
  quiet.quiet = true;
  sim::Session session(quiet, discard, discard);
  std::vector<TimedInput> out;
  try {
    for (const sim::Command& c : script.commands) {
      current = &c;
      // Checked for every command before the session starts, so a bad last line fails without
      // anything having been played.
      if (answersAService(c.kind))
        throw sim::SimFailure(2, "'" + sim::commandText(c) +
                                     "' answers a platform service; the window's services are not scripted");
      if (!c.name.empty()) session.named(c.name);
    }
    session.inputTrace = [&](Micros at, const sim::Command& c) {
      sim::Command traced = c;
      if (!traced.name.empty()) traced.name = session.named(traced.name).path();
      out.push_back({at, std::move(traced)});
    };
    session.start();
    for (const sim::Command& c : script.commands) {
      current = &c;
      // A Dump is listed at the session's present instant instead of being run, in order with the
      // traced inputs around it.
      if (c.kind == sim::Command::Kind::Dump)
        out.push_back({session.runtime().now(), c});
      else
        session.run(c);
    }
  } catch (const sim::SimFailure& e) {
    // Nothing was reached in the script yet, so there is no line to name.
    if (current == nullptr) throw;
    throw sim::SimFailure(e.status, where() + e.what());
  } catch (const RandomExhausted& e) {
    if (current == nullptr) throw;
    throw RandomExhausted(where() + e.what());
  }
  return out;
}

std::string Replay::text(Micros end) const {
  std::ostringstream s;
  s << "# A session of qwel, replayable with qwel-sim.\n";
  s << "seed " << settings_.seed << "\n";
  s << "platform " << settings_.platform << "\n";
  s << "screen " << settings_.screen.first << "x" << settings_.screen.second << "\n";
  if (settings_.record) s << "record " << sim::formatNumber(*settings_.record) << "\n";
  Micros t = 0;
  auto waitUntil = [&](Micros at) {
    // Inputs at 500 ms and 1200 ms with an end at 2000 ms give waits of 500, 700 and 800 ms;
    // inputs at the same instant get no wait between them.
    if (at > t) s << "wait " << sim::formatMillis(at - t) << "\n";
    t = std::max(t, at);
  };
  for (const TimedInput& in : inputs_) {
    waitUntil(in.at);
    s << sim::commandText(in.command) << "\n";
  }
  waitUntil(end);
  return s.str();
}

}  // namespace qwel::desktop
