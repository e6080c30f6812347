// A headless run of the game for scenario tests: a sim session fed with
// script text, its output lines, and state dumps as JSON.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "session/headless_session.hpp"

namespace qwel::testing {

class SimRun {
 public:
  explicit SimRun(HeadlessConfig config = {}) : config_(config) {
    config.assets = QWEL_TEST_ASSET_DIR;
    session_ = std::make_unique<HeadlessSession>(config, out_, err_);
    session_->start();
  }
  ~SimRun() { keepAsCase(); }
  SimRun(const SimRun&) = delete;
  SimRun& operator=(const SimRun&) = delete;
  // The draws a test cares about, then zeros for those it does not (a sigh,
  // a lose reaction, an idle tick) so that they cannot run out.
  static HeadlessConfig withRandom(std::vector<double> values) {
    HeadlessConfig c;
    values.insert(values.end(), 64, 0.0);
    c.random = std::move(values);
    return c;
  }

  void script(const std::string& text) {
    scripts_ += text;
    if (!text.empty() && text.back() != '\n') scripts_ += '\n';
    for (const Command& c : parseScript(text, "test").commands) session_->run(c);
  }
  GameScene& game() { return session_->game(); }
  HeadlessSession& session() { return *session_; }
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
  // With QWEL_SIM_RECORD naming a folder, the run's settings and script text
  // are kept there as a qwel-sim case (bench/sim-outputs plays them), so that
  // a change can be shown to leave every scenario's output as it was. A run
  // with services or a store file of its own has no command line: skipped.
  void keepAsCase() const {
    const char* folder = std::getenv("QWEL_SIM_RECORD");
    if (folder == nullptr || *folder == '\0' || config_.services || config_.local || config_.checkpoint || config_.storeFile) return;
    std::vector<std::string> args;
    if (config_.platform == PlatformKind::Ios) args.insert(args.end(), {"--platform", "ios"});
    args.insert(args.end(), {"--screen", std::to_string(config_.screen.first) + "x" + std::to_string(config_.screen.second)});
    args.insert(args.end(), {"--seed", std::to_string(config_.seed)});
    auto exact = [](double v) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.17g", v);
      return std::string(buf);
    };
    if (config_.random) {
      std::string values;
      for (double v : *config_.random) values += (values.empty() ? "" : ",") + exact(v);
      args.insert(args.end(), {"--random", values});
    }
    if (config_.record) args.insert(args.end(), {"--record", exact(*config_.record)});
    if (!config_.gcSupported) args.insert(args.end(), {"--gc-supported", "no"});
    if (!config_.shareAvailable) args.insert(args.end(), {"--share-available", "no"});
    if (config_.quiet) args.push_back("--quiet");
    args.push_back("-");
    const nlohmann::json c = {{"args", args}};
    const std::string text = c.dump() + "\n" + scripts_;
    const std::string name = "scenario-" + std::to_string(std::hash<std::string>{}(text));
    const std::filesystem::path dir = std::filesystem::path(folder) / name;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::ofstream(dir / "case.json") << c.dump() << '\n';
    std::ofstream(dir / "stdin") << scripts_;
  }

  HeadlessConfig config_;
  std::string scripts_;
  std::ostringstream out_, err_;
  std::unique_ptr<HeadlessSession> session_;
};

inline int count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

}  // namespace qwel::testing
