/*
 * Keeps scores, achievement percents and unlocked ids in memory and mirrors them to one JSON file.
 * The constructor loads the file once; after that the queries read memory only, and a change to
 * any of the three rewrites the whole file through save(). An empty file_ is the switch for
 * running without a file: the constructor clears it when the file cannot be used, and save() then
 * returns at once.
 */
#include "platform/local/local_book.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/filestore/atomic_file.hpp"
#include "runtime/json_numbers.hpp"

namespace qwel {

namespace {
constexpr const char* kWhat = "local game-service file";
}  // namespace

LocalBook::LocalBook(std::filesystem::path file, Warn warn, std::function<std::string()> today)
    : file_(std::move(file)), warn_(std::move(warn)), today_(std::move(today)) {
  try {
    file_ = resolveKeptFile(file_, kWhat);
  } catch (const KeptFileError& e) {
    warn_(std::string(e.what()) + "; this run keeps the local game service's scores in memory only");
    file_.clear();
    return;
  }
  bool keepAway = false;
  readOrSetAside(
      file_,
      [this](const std::string& text) {
        // Everything is read into locals and moved into the members only at the end, so a document
        // that fails half way throws with the book still empty.
        const nlohmann::json doc = nlohmann::json::parse(text);
        if (!doc.is_object()) throw std::runtime_error("it is not a JSON object");
        const nlohmann::json& scoreList = doc.at("scores");
        const nlohmann::json& achievementMap = doc.at("achievements");
        const nlohmann::json& unlockedList = doc.at("unlocked");
        std::vector<Score> scores;
        for (const auto& s : scoreList) {
          const double v = s.at("score").get<double>();
          if (!std::isfinite(v)) throw std::runtime_error("a score is not a number");
          scores.push_back({v, s.at("date").get<std::string>()});
        }
        std::map<std::string, int> percents;
        for (const auto& [id, p] : achievementMap.items()) {
          // A whole percent that an int holds (progress is not capped at 100).
          const bool whole = p.is_number_integer() || (p.is_number_float() && std::trunc(p.get<double>()) == p.get<double>());
          // The range is tested on the double, because casting one that an int cannot hold is
          // undefined. 50 and 50.0 pass; 50.5, 3000000000 and the string "50" throw.
          const double v = p.is_number() ? p.get<double>() : 0;
          if (!whole || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            throw std::runtime_error("\"achievements\": \"" + id + "\" is " + jsonValueForMessage(p) +
                                     ", not a whole percent");
          percents[id] = static_cast<int>(v);
        }
        std::set<std::string> unlocked;
        for (const auto& id : unlockedList) unlocked.insert(id.get<std::string>());
        scores_ = std::move(scores);
        percents_ = std::move(percents);
        unlocked_ = std::move(unlocked);
      },
      warn_, kWhat, &keepAway);
  // From here on save() does nothing, so later changes stay in memory and the file on disk is not
  // overwritten.
  if (keepAway) file_.clear();
}

void LocalBook::save() {
  if (file_.empty()) return;
  nlohmann::json scores = nlohmann::json::array();
  for (const Score& s : scores_) scores.push_back({{"score", s.score}, {"date", s.date}});
  const nlohmann::json doc = {{"scores", scores}, {"achievements", percents_}, {"unlocked", unlocked_}};
  if (const auto error = writeFileAtomically(file_, doc.dump(2) + "\n"))
    warn_("could not save the local game-service file " + file_.string() + ": " + *error);
}

void LocalBook::addScore(double score) {
  scores_.push_back({score, today_()});
  save();
}

void LocalBook::reportPercent(const std::string& id, int percent) {
  // Progress only grows; an unchanged report writes nothing.
  auto [it, inserted] = percents_.try_emplace(id, percent);
  // The first report is stored whatever its value. After that a stored 40 stays on a report of 30
  // and becomes 60 on a report of 60.
  if (!inserted) {
    if (percent <= it->second) return;
    it->second = percent;
  }
  save();
}

void LocalBook::unlock(const std::string& id) {
  // insert() reports false for an id already there, so unlocking twice does not write the file
  // again.
  if (unlocked_.insert(id).second) save();
}

std::optional<double> LocalBook::bestScore() const {
  if (scores_.empty()) return std::nullopt;
  return std::max_element(scores_.begin(), scores_.end(), [](auto& a, auto& b) { return a.score < b.score; })->score;
}

std::vector<LeaderboardRow> LocalBook::leaderboard(std::size_t rows, const std::string& player) const {
  std::vector<Score> sorted = scores_;
  // Sorts a copy, because scores_ itself must keep the order of submission that settles ties.
  // Ranks follow position, so equal scores get different ones: 5, 9, 9 gives rank 1 to the earlier
  // 9, 2 to the later and 3 to the 5.
  std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.score > b.score; });
  std::vector<LeaderboardRow> out;
  for (std::size_t i = 0; i < sorted.size() && i < rows; ++i)
    out.push_back({static_cast<int>(i + 1), sorted[i].score, player, sorted[i].date});
  return out;
}

int LocalBook::percent(const std::string& id) const {
  auto it = percents_.find(id);
  return it == percents_.end() ? 0 : it->second;
}

bool LocalBook::unlocked(const std::string& id) const { return unlocked_.count(id) > 0; }

}  // namespace qwel
