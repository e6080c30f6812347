#include "app/host/script.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

namespace qwel {

namespace {

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::vector<std::string> splitCommas(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = s.find(',', start);
    out.push_back(s.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// The strings of a JSON array; nothing when it is not an array of strings.
std::vector<std::string> jsonStrings(const std::string& text) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  std::vector<std::string> out;
  if (!j.is_array()) return out;
  for (const auto& v : j) {
    if (!v.is_string()) return {};
    out.push_back(v.get<std::string>());
  }
  return out;
}

}  // namespace

std::optional<double> parseDecimal(const std::string& s) {
  if (s.empty()) return std::nullopt;
  double v = 0;
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<unsigned long long> parseWhole(const std::string& s) {
  if (s.empty()) return std::nullopt;
  unsigned long long v = 0;
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return v;
}

std::optional<std::pair<int, int>> parseSize(const std::string& s) {
  const std::size_t x = s.find('x');
  if (x == std::string::npos) return std::nullopt;
  const auto w = parseWhole(s.substr(0, x)), h = parseWhole(s.substr(x + 1));
  if (!w || !h || *w == 0 || *h == 0 || *w > 100000 || *h > 100000) return std::nullopt;
  return std::pair{static_cast<int>(*w), static_cast<int>(*h)};
}

Script parseScript(const std::string& text, const std::string& name) {
  Script script;
  std::istringstream in(text);
  int lineNo = 0;
  bool commandsBegun = false;
  for (std::string raw; std::getline(in, raw);) {
    ++lineNo;
    if (const auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    const std::vector<std::string> w = words(raw);
    if (w.empty()) continue;
    const std::string where = name + ":" + std::to_string(lineNo) + ": ";
    auto fail = [&](const std::string& why) { throw ScriptError(where + why); };
    auto arity = [&](std::size_t n, const char* usage) {
      if (w.size() != n) fail(std::string("expected '") + usage + "'");
    };
    const std::string& op = w[0];

    if (op == "seed" || op == "platform" || op == "screen" || op == "record") {
      if (commandsBegun) fail("the setting '" + op + "' must come before any other command");
      arity(2, (op + " VALUE").c_str());
      if (op == "seed") {
        script.settings.seed = parseWhole(w[1]);
        if (!script.settings.seed) fail("the seed must be a whole number, not '" + w[1] + "'");
      } else if (op == "platform") {
        if (w[1] != "ios" && w[1] != "android") fail("the platform is 'ios' or 'android', not '" + w[1] + "'");
        script.settings.platform = w[1];
      } else if (op == "screen") {
        script.settings.screen = parseSize(w[1]);
        if (!script.settings.screen) fail("the screen is WxH in pixels (for example 640x960), not '" + w[1] + "'");
      } else {
        script.settings.record = parseDecimal(w[1]);
        if (!script.settings.record) fail("the record must be a number, not '" + w[1] + "'");
      }
      continue;
    }

    commandsBegun = true;
    Command c{Command::Kind::Dump, lineNo, {}, 0, {}};
    auto number = [&](const std::string& s, const char* what) {
      const auto v = parseDecimal(s);
      if (!v) fail(std::string(what) + " must be a number, not '" + s + "'");
      return *v;
    };
    if (op == "wait") {
      arity(2, "wait MS");
      c.kind = Command::Kind::Wait;
      c.number = number(w[1], "the wait");
      if (c.number < 0) fail("a wait cannot be negative");
    } else if (op == "press" || op == "release") {
      if (w.size() > 2) fail("expected '" + op + "' or '" + op + " NAME'");
      c.kind = op == "press" ? Command::Kind::Press : Command::Kind::Release;
      if (w.size() == 2) c.name = w[1];
    } else if (op == "click") {
      arity(2, "click NAME");
      c.kind = Command::Kind::Click;
      c.name = w[1];
    } else if (op == "tilt") {
      arity(2, "tilt X");
      c.kind = Command::Kind::Tilt;
      c.number = number(w[1], "the tilt");
    } else if (op == "deactivate" || op == "activate" || op == "miss" || op == "again" || op == "dump") {
      arity(1, op.c_str());
      c.kind = op == "deactivate" ? Command::Kind::Deactivate
               : op == "activate" ? Command::Kind::Activate
               : op == "miss"     ? Command::Kind::Miss
               : op == "again"    ? Command::Kind::Again
                                  : Command::Kind::Dump;
    } else if (op == "win") {
      arity(2, "win N");
      const auto n = parseWhole(w[1]);
      if (!n || *n == 0) fail("win needs a whole number of potions above 0, not '" + w[1] + "'");
      c.kind = Command::Kind::Win;
      c.number = static_cast<double>(*n);
    } else if (op == "gc") {
      if (w.size() == 2 && w[1] == "auth") {
        c.kind = Command::Kind::GcAuth;
      } else if (w.size() == 2 && w[1] == "noscore") {
        c.kind = Command::Kind::GcNoScore;
      } else if (w.size() == 3 && w[1] == "score") {
        c.kind = Command::Kind::GcScore;
        c.number = number(w[2], "the score");
      } else {
        fail("expected 'gc auth', 'gc score V' or 'gc noscore'");
      }
    } else if (op == "pg") {
      if (w.size() == 2 && w[1] == "signin") {
        c.kind = Command::Kind::PgSignIn;
      } else if (w.size() >= 4 && w[1] == "scores" && w[3].front() == '[') {
        // Texts that hold commas: a JSON array of strings, to the end of the line.
        c.kind = Command::Kind::PgScores;
        c.name = w[2];
        std::string array;
        for (std::size_t i = 3; i < w.size(); ++i) array += (i > 3 ? " " : "") + w[i];
        c.texts = jsonStrings(array);
        if (c.texts.empty() && array != "[]") fail("expected a JSON array of strings, not '" + array + "'");
      } else if (w.size() == 4 && w[1] == "scores") {
        c.kind = Command::Kind::PgScores;
        c.name = w[2];
        if (w[3] != "-") c.texts = splitCommas(w[3]);
      } else {
        fail("expected 'pg signin' or 'pg scores BOARD T1,T2,...' ('-' for no entries)");
      }
    } else if (op == "picture") {
      if (w.size() != 2 || (w[1] != "loaded" && w[1] != "failed")) fail("expected 'picture loaded' or 'picture failed'");
      c.kind = w[1] == "loaded" ? Command::Kind::PictureLoaded : Command::Kind::PictureFailed;
    } else if (op == "share") {
      if (w.size() != 2 || w[1] != "done") fail("expected 'share done'");
      c.kind = Command::Kind::ShareDone;
    } else {
      fail("unknown command '" + op + "'");
    }
    script.commands.push_back(std::move(c));
  }
  return script;
}

std::string commandText(const Command& c) {
  auto num = [](double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
  };
  switch (c.kind) {
    case Command::Kind::Wait: return "wait " + num(c.number);
    case Command::Kind::Press: return c.name.empty() ? "press" : "press " + c.name;
    case Command::Kind::Release: return c.name.empty() ? "release" : "release " + c.name;
    case Command::Kind::Click: return "click " + c.name;
    case Command::Kind::Tilt: return "tilt " + num(c.number);
    case Command::Kind::Deactivate: return "deactivate";
    case Command::Kind::Activate: return "activate";
    case Command::Kind::GcAuth: return "gc auth";
    case Command::Kind::GcScore: return "gc score " + num(c.number);
    case Command::Kind::GcNoScore: return "gc noscore";
    case Command::Kind::PgSignIn: return "pg signin";
    case Command::Kind::PgScores: {
      std::string s = "pg scores " + c.name + " ";
      if (c.texts.empty()) return s + "-";
      const bool plain = std::none_of(c.texts.begin(), c.texts.end(), [](const std::string& t) {
        return t.empty() || t.find_first_of(", \t#[") != std::string::npos;
      });
      if (!plain) return s + nlohmann::json(c.texts).dump();
      for (std::size_t i = 0; i < c.texts.size(); ++i) s += (i ? "," : "") + c.texts[i];
      return s;
    }
    case Command::Kind::PictureLoaded: return "picture loaded";
    case Command::Kind::PictureFailed: return "picture failed";
    case Command::Kind::ShareDone: return "share done";
    case Command::Kind::Win: return "win " + num(c.number);
    case Command::Kind::Miss: return "miss";
    case Command::Kind::Again: return "again";
    case Command::Kind::Dump: return "dump";
  }
  return "";
}

}  // namespace qwel
