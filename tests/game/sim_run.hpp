// A headless run of the game for scenario tests: a sim session fed with
// script text, its output lines, and state dumps as JSON.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim/session.hpp"

namespace qwel::testing {

class SimRun {
 public:
  explicit SimRun(sim::SessionConfig config = {}) {
    config.assets = QWEL_TEST_ASSET_DIR;
    session_ = std::make_unique<sim::Session>(config, out_, err_);
    session_->start();
  }
  // The draws a test cares about, then zeros for those it does not (a sigh,
  // a lose reaction, an idle tick) so that they cannot run out.
  static sim::SessionConfig withRandom(std::vector<double> values) {
    sim::SessionConfig c;
    values.insert(values.end(), 64, 0.0);
    c.random = std::move(values);
    return c;
  }

  void script(const std::string& text) {
    for (const Command& c : parseScript(text, "test").commands) session_->run(c);
  }
  GameScene& game() { return session_->game(); }
  sim::Session& session() { return *session_; }
  Runtime& rt() { return session_->runtime(); }
  Element& el(const char* path) { return *session_->scene().findPath(path); }

  nlohmann::json state() {
    session_->dump();
    const std::vector<std::string> all = lines();
    const std::string& last = all.back();
    return nlohmann::json::parse(last.substr(last.find("state: ") + 7));
  }
  // Output lines, optionally only those of one kind ("console", "call").
  std::vector<std::string> lines(const std::string& kind = "") const {
    std::vector<std::string> out;
    std::istringstream in(out_.str());
    for (std::string l; std::getline(in, l);)
      if (kind.empty() || l.find(" " + kind + ": ") != std::string::npos) out.push_back(l);
    return out;
  }
  // The texts of one kind of line without their time stamps.
  std::vector<std::string> texts(const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& l : lines(kind)) out.push_back(l.substr(l.find(": ") + 2));
    return out;
  }
  std::string output() const { return out_.str(); }
  std::string errors() const { return err_.str(); }

 private:
  std::ostringstream out_, err_;
  std::unique_ptr<sim::Session> session_;
};

inline int count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

}  // namespace qwel::testing
