// A small client of a board on loopback, for the tests: requests with or
// without a token, answers as status and JSON.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qwel::board_test {

struct Answer {
  int status = 0;
  nlohmann::json body;
  httplib::Headers headers;
  std::string header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

// A refusal a case expects: its answer's status and error code, and a message.
struct Refused {
  const char* what;
  Answer answer;
  int status;
  const char* code;
};

inline void expectRefusals(const std::vector<Refused>& cases) {
  for (const Refused& k : cases) {
    EXPECT_EQ(k.answer.status, k.status) << k.what;
    EXPECT_EQ(k.answer.body.value("error", ""), k.code) << k.what << ": " << k.answer.body;
    EXPECT_TRUE(k.answer.body.value("message", "") != "") << k.what;
  }
}

class BoardClient {
 public:
  explicit BoardClient(int port) : http_("127.0.0.1", port) {
    http_.set_read_timeout(60, 0);
    http_.set_connection_timeout(5, 0);
  }

  Answer send(const std::string& method, const std::string& path, const std::string& body = "",
              const std::string& token = "", httplib::Headers headers = {}) {
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result r = method == "GET"    ? http_.Get(path.c_str(), headers)
                        : method == "PUT"  ? http_.Put(path.c_str(), headers, body, "application/json")
                        : method == "POST" ? http_.Post(path.c_str(), headers, body, "application/json")
                                           : http_.Delete(path.c_str(), headers);
    Answer a;  // status 0 and an empty body: no answer came
    a.body = nlohmann::json::object();
    if (!r) return a;
    a.status = r->status;
    a.body = nlohmann::json::parse(r->body, nullptr, false);
    if (!a.body.is_object()) a.body = nlohmann::json::object();
    a.headers = r->headers;
    return a;
  }

  struct Player {
    std::string id, token;
  };
  Player registerPlayer() {
    const Answer a = send("POST", "/v1/players", "{}");
    return {a.body.value("player", ""), a.body.value("token", "")};
  }
  struct Ticket {
    std::string id;
    std::uint32_t seed = 0;
  };
  Ticket ticket(const Player& p, const std::string& platform = "android") {
    const Answer a = send("POST", "/v1/tickets", nlohmann::json{{"platform", platform}}.dump(), p.token);
    return {a.body.value("ticket", ""), a.body.value("seed", 0u)};
  }
  Answer postReplay(const Player& p, const std::string& ticket, const std::string& replay,
                    const std::string& query = "") {
    return send("POST", "/v1/tickets/" + ticket + "/replay" + query, replay, p.token);
  }

 private:
  httplib::Client http_;
};

}  // namespace qwel::board_test
