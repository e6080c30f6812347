/*
 * Writes a recorded session as a qwel-sim script: the settings first, then each event as its
 * command, with waits between.
 */
#include "app/host/replay.hpp"

#include <sstream>

#include "app/host/event_log.hpp"
#include "platform/filestore/atomic_file.hpp"

namespace qwel {

std::string Replay::text(Micros end) const {
  std::ostringstream s;
  s << "# A session of qwel, replayable with qwel-sim.\n";
  s << "seed " << settings_.seed << "\n";
  s << "platform " << settings_.platform << "\n";
  s << "screen " << settings_.screen.first << "x" << settings_.screen.second << "\n";
  if (settings_.record) s << "record " << formatNumber(*settings_.record) << "\n";
  Micros t = 0;
  auto waitUntil = [&](Micros at) {
    // Waits are relative: events at 1000000 and 1500000 give "wait 1000" and "wait 500". Events at
    // one instant get none between them.
    if (at > t) s << "wait " << formatMillis(at - t) << "\n";
    t = std::max(t, at);
  };
  for (const InputEvent& e : events_) {
    waitUntil(e.at);
    s << commandText(commandOf(e)) << "\n";
  }
  // Carries the replay on past the last event to the session's end.
  waitUntil(end);
  return s.str();
}

std::optional<std::string> Replay::save(const std::filesystem::path& file, Micros end) const {
  return writeFileAtomically(file, text(end));
}

}  // namespace qwel
