// The local game service's own file: the scores submitted and the
// achievement progress, kept apart from the record store ("qwel.kvd"). It is
// written atomically after every change; an unreadable file is set aside.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/local/local_screens.hpp"

namespace qwel {

class LocalBook {
 public:
  using Warn = std::function<void(const std::string&)>;
  // today: the date written next to a submitted score ("2026-12-23").
  LocalBook(std::filesystem::path file, Warn warn, std::function<std::string()> today);

  void addScore(double score);
  void reportPercent(const std::string& id, int percent);  // keeps the best
  void unlock(const std::string& id);

  std::optional<double> bestScore() const;
  // Best first; equal scores in the order they were made.
  std::vector<LeaderboardRow> leaderboard(std::size_t rows, const std::string& player) const;
  int percent(const std::string& id) const;
  bool unlocked(const std::string& id) const;

 private:
  struct Score {
    double score;
    std::string date;
  };
  void save();

  std::filesystem::path file_;
  Warn warn_;
  std::function<std::string()> today_;
  std::vector<Score> scores_;
  std::map<std::string, int> percents_;
  std::set<std::string> unlocked_;
};

}  // namespace qwel
