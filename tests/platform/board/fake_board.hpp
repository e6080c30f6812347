// A small stand-in for the online board, served in the test's own process
// on 127.0.0.1: players, tickets, replays and the leaderboard, as the
// protocol has them, with switches for the failures a client must live
// through (an outage, a refusal, a slow or garbled answer). It proves no
// replay: a replay's score is what the test's scoring function says.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace qwel::testing {

// Polls as frames do until done() holds, at most 10 s.
inline bool pollUntil(const std::function<void()>& poll, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    poll();
  }
  return true;
}

// Warnings as one text, for failure messages.
inline std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

class FakeBoard {
 public:
  enum class Mode { Normal, Failing, Refusing, Garbled, Huge };
  struct Post {
    std::string ticket, replay;  // the replay as the board took it, whole
    std::string sent;            // the body as it came: only the new lines of a post that carried on
  };

  // A replay's score: by default the number of its release lines.
  std::function<double(const std::string&)> scoreOf = [](const std::string& replay) {
    double n = 0;
    for (std::size_t at = replay.find("\nrelease"); at != std::string::npos; at = replay.find("\nrelease", at + 1)) ++n;
    return n;
  };

  explicit FakeBoard(int port = 0) { start(port); }
  ~FakeBoard() { stop(); }

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // An outage: nothing listens until start() again on the same port.
  void stop() {
    if (!server_) return;
    server_->stop();
    thread_.join();
    server_.reset();
  }
  void start(int port) {
    server_ = std::make_unique<httplib::Server>();
    server_->set_keep_alive_timeout(0);
    routes(*server_);
    port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void setMode(Mode m) { mode_ = m; }
  void setDelayMs(int ms) { delayMs_ = ms; }
  void addRival(const std::string& id, const std::string& name, double best) {
    std::lock_guard lock(mutex_);
    names_[id] = name;
    best_[id] = best;
    order_.push_back(id);
  }
  // As if the board's data were lost: no player is known any more.
  void forgetPlayers() {
    std::lock_guard lock(mutex_);
    players_.clear();
  }
  std::vector<Post> posts() {
    std::lock_guard lock(mutex_);
    return posts_;
  }
  int registrations() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(players_.size());
  }
  int ticketsGiven() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(tickets_.size());
  }
  std::optional<double> bestOf(const std::string& player) {
    std::lock_guard lock(mutex_);
    const auto it = best_.find(player);
    return it == best_.end() ? std::nullopt : std::optional<double>(it->second);
  }
  // Games of at least this many potions are kept under review (flagged).
  double reviewFrom = 1e9;
  // As if another post had moved the ticket's accepted replay on meanwhile.
  void moveRevisionsOn() {
    std::lock_guard lock(mutex_);
    for (auto& [ticket, revision] : revisions_) ++revision;
  }
  static constexpr std::uint32_t kSeedBase = 4000;
  std::string expiresAt = "2099-01-01T00:00:00Z";

 private:
  using json = nlohmann::json;
  static void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
  }
  static void refuse(httplib::Response& res, int status, const std::string& code) {
    answer(res, status, {{"error", code}, {"message", "refused: " + code}});
  }
  // The player a request's bearer token names, or "".
  std::string who(const httplib::Request& req) {
    const std::string auth = req.get_header_value("Authorization");
    if (auth.rfind("Bearer ", 0) != 0) return "";
    const auto it = players_.find(auth.substr(7));
    return it == players_.end() ? "" : it->second;
  }
  // A failure switch answers first; false when the request goes on.
  bool switched(httplib::Response& res) {
    if (delayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_.load()));
    switch (mode_.load()) {
      case Mode::Normal: return false;
      case Mode::Failing: refuse(res, 503, "unavailable"); return true;
      case Mode::Refusing: refuse(res, 410, "expired"); return true;
      case Mode::Garbled: res.status = 201; res.set_content("{\"ticket\": 12", "application/json"); return true;
      case Mode::Huge: res.status = 201; res.set_content(std::string(3 << 20, ' '), "application/json"); return true;
    }
    return false;
  }
  json rankedPage() {
    std::vector<std::string> ids;
    for (const std::string& id : order_)
      if (best_.count(id) != 0) ids.push_back(id);
    std::stable_sort(ids.begin(), ids.end(), [&](auto& a, auto& b) { return best_[a] > best_[b]; });
    json entries = json::array();
    for (std::size_t i = 0; i < ids.size(); ++i)
      entries.push_back({{"rank", i + 1}, {"player", ids[i]}, {"name", names_[ids[i]]}, {"score", best_[ids[i]]}});
    return entries;
  }
  void routes(httplib::Server& s) {
    s.Post("/v1/players", [this](const httplib::Request&, httplib::Response& res) {
      if (switched(res)) return;
      std::lock_guard lock(mutex_);
      const std::string id = "p" + std::to_string(players_.size() + 1);
      const std::string token = "secret-token-" + std::to_string(players_.size() + 1) + "-do-not-log";
      players_[token] = id;
      order_.push_back(id);
      answer(res, 201, {{"player", id}, {"token", token}});
    });
    s.Post("/v1/tickets", [this](const httplib::Request& req, httplib::Response& res) {
      if (switched(res)) return;
      std::lock_guard lock(mutex_);
      const std::string player = who(req);
      if (player.empty()) return refuse(res, 401, "unauthorised");
      const json body = json::parse(req.body, nullptr, false);
      const std::string platform = body.is_object() ? body.value("platform", "") : "";
      if (platform != "android" && platform != "ios") return refuse(res, 422, "bad_platform");
      const std::string id = "t" + std::to_string(tickets_.size() + 1);
      tickets_[id] = player;
      answer(res, 201, {{"ticket", id}, {"seed", kSeedBase + tickets_.size()}, {"platform", platform},
                        {"expires_at", expiresAt}});
    });
    s.Post(R"(/v1/tickets/([A-Za-z0-9_-]+)/replay)", [this](const httplib::Request& req, httplib::Response& res) {
      if (switched(res)) return;
      std::lock_guard lock(mutex_);
      const std::string player = who(req), ticket = req.matches[1];
      if (player.empty()) return refuse(res, 401, "unauthorised");
      if (tickets_.count(ticket) == 0) return refuse(res, 404, "no_ticket");
      if (tickets_[ticket] != player) return refuse(res, 403, "not_yours");
      // A post that carries on the accepted replay from a byte of it.
      std::string replay = req.body;
      if (req.has_param("revision")) {
        const long revision = std::stol(req.get_param_value("revision"));
        const std::size_t from = std::stoul(req.get_param_value("from"));
        const std::string& accepted = accepted_[ticket];
        if (revision != revisions_[ticket] || from > accepted.size()) return refuse(res, 409, "replay_conflict");
        replay = accepted.substr(0, from) + req.body;
      }
      posts_.push_back({ticket, replay, req.body});
      accepted_[ticket] = replay;
      const long revision = ++revisions_[ticket];
      const double score = scoreOf(replay);
      const bool flagged = score >= reviewFrom;
      if (flagged) underReview_[player].push_back(score);
      else best_[player] = std::max(best_.count(player) != 0 ? best_[player] : 0.0, score);
      answer(res, 200, {{"games", json::array({{{"game", 1}, {"score", score}, {"flagged", flagged}}})},
                        {"best", best_.count(player) != 0 ? json(best_[player]) : json()},
                        {"rank", best_.count(player) != 0 ? json(rankOf(player)) : json()},
                        {"achievements", achievements(player)}, {"under_review", underReview_[player]},
                        {"revision", revision}});
    });
    s.Get("/v1/board/top", [this](const httplib::Request& req, httplib::Response& res) {
      if (switched(res)) return;
      std::lock_guard lock(mutex_);
      json entries = rankedPage();
      const std::size_t limit = req.has_param("limit") ? std::stoul(req.get_param_value("limit")) : 10;
      json top = json::array();
      for (std::size_t i = 0; i < entries.size() && i < limit; ++i) top.push_back(entries[i]);
      answer(res, 200, {{"entries", top}, {"total", entries.size()}});
    });
    s.Get(R"(/v1/board/around/([A-Za-z0-9_-]+))", [this](const httplib::Request& req, httplib::Response& res) {
      if (switched(res)) return;
      std::lock_guard lock(mutex_);
      const json entries = rankedPage();
      const std::string player = req.matches[1];
      json near = json::array();
      for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i]["player"] == player)
          for (std::size_t j = i == 0 ? 0 : i - 1; j <= i + 1 && j < entries.size(); ++j) near.push_back(entries[j]);
      answer(res, 200, {{"entries", near}, {"total", entries.size()}});
    });
    s.Get("/v1/players/me", [this](const httplib::Request& req, httplib::Response& res) {
      if (switched(res)) return;
      std::lock_guard lock(mutex_);
      const std::string player = who(req);
      if (player.empty()) return refuse(res, 401, "unauthorised");
      json me = {{"player", player}, {"name", names_[player]}, {"achievements", achievements(player)}};
      me["best"] = best_.count(player) != 0 ? json(best_[player]) : json();
      me["rank"] = best_.count(player) != 0 ? json(rankOf(player)) : json();
      me["under_review"] = underReview_[player];
      answer(res, 200, me);
    });
  }
  long rankOf(const std::string& player) {
    const json entries = rankedPage();
    for (const json& e : entries)
      if (e["player"] == player) return e["rank"].get<long>();
    return 0;
  }
  json achievements(const std::string& player) {
    json out = json::array();
    const double best = best_.count(player) != 0 ? best_[player] : 0;
    if (best >= 15) out.push_back("PLACEHOLDER_ACH_15");
    if (best >= 30) out.push_back("PLACEHOLDER_ACH_30");
    return out;
  }

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;
  std::atomic<Mode> mode_{Mode::Normal};
  std::atomic<int> delayMs_{0};
  std::mutex mutex_;
  std::map<std::string, std::string> players_;  // token -> id
  std::map<std::string, std::string> tickets_;  // id -> player
  std::map<std::string, std::string> names_;
  std::map<std::string, double> best_;
  std::map<std::string, std::string> accepted_;  // by ticket
  std::map<std::string, long> revisions_;        // by ticket
  std::map<std::string, std::vector<double>> underReview_;
  std::vector<std::string> order_;  // players in the order they came
  std::vector<Post> posts_;
};

}  // namespace qwel::testing
