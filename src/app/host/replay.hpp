// A session written back as a script: the settings, then each input and
// answer the host recorded after a wait from the one before, so that
// qwel-sim plays it to the same console lines, record and final state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/host/input_event.hpp"

namespace qwel {

class Replay {
 public:
  struct Settings {
    std::uint64_t seed = 1;
    std::string platform = "android";
    std::pair<int, int> screen{640, 960};
    std::optional<double> record;  // the store's record before start-up
  };
  explicit Replay(Settings s) : settings_(std::move(s)) {}
  // An event as GameHost::onRecord hands it over.
  void add(const InputEvent& e) { events_.push_back(e); }
  // The script, ending with a wait to `end` (the session's last instant).
  std::string text(Micros end) const;
  // Writes the script atomically and durably; an error message, or nothing.
  std::optional<std::string> save(const std::filesystem::path& file, Micros end) const;

 private:
  Settings settings_;
  std::vector<InputEvent> events_;
};

}  // namespace qwel
