// A request as the front hands it to the API, and the answer the API gives:
// plain data, free of any HTTP library.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qwel::board {

// Header names compare without case.
struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  }
};

struct HttpRequest {
  std::string method;
  std::string path;  // decoded, without the query
  std::multimap<std::string, std::string, CaseInsensitiveLess> headers;
  std::multimap<std::string, std::string> params;  // the query's, decoded
  std::string body;
  std::string remote_addr;  // the peer's address, as text
  std::vector<std::string> matches;  // the route's captures; [0] is the whole path

  bool has_header(const std::string& name) const { return headers.count(name) != 0; }
  std::string get_header_value(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
  bool has_param(const std::string& name) const { return params.count(name) != 0; }
  std::string get_param_value(const std::string& name) const {
    const auto it = params.find(name);
    return it == params.end() ? "" : it->second;
  }
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string error;  // the JSON error code of a refusal, for the logs and the counters

  void set_header(const std::string& name, const std::string& value) { headers.emplace_back(name, value); }
  std::string get_header_value(const std::string& name) const {
    for (const auto& [n, v] : headers)
      if (!CaseInsensitiveLess{}(n, name) && !CaseInsensitiveLess{}(name, n)) return v;
    return "";
  }
  void set_content(std::string content, const std::string& type) {
    body = std::move(content);
    set_header("Content-Type", type);
  }
};

}  // namespace qwel::board
