#include "app/host/script.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "runtime/decimal_text.hpp"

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

// The line's text after its first n words, without surrounding blanks.
std::string afterWords(const std::string& line, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < n; ++k) {
    at = line.find_first_not_of(" \t\r\v\f", at);
    at = line.find_first_of(" \t\r\v\f", at);
  }
  const std::size_t begin = line.find_first_not_of(" \t\r\v\f", at);
  if (begin == std::string::npos) return "";
  return line.substr(begin, line.find_last_not_of(" \t\r\v\f") + 1 - begin);
}

// A flat JSON array of strings; nothing for anything else. Nesting is turned
// away before the JSON reader sees it, so no depth of brackets costs more
// than one pass.
std::optional<std::vector<std::string>> jsonTexts(const std::string& text) {
  bool inString = false, escaped = false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char ch = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (ch == '\\') escaped = true;
      else if (ch == '"') inString = false;
    } else if (ch == '"') {
      inString = true;
    } else if (ch == '[' || ch == '{') {
      return std::nullopt;
    }
  }
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& item : doc) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Whether JSON can carry s as it is (the check its writer makes).
bool isUtf8(const std::string& s) {
  try {
    (void)nlohmann::json(s).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

std::string formatWhole(double v) { return std::to_string(static_cast<long long>(v)); }

}  // namespace

std::optional<double> parseDecimal(const std::string& s) {
  if (s.empty()) return std::nullopt;
  double v = 0;
  const char* end = s.data() + s.size();
  const auto r = parseDecimalText(s.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::int64_t> parseTimePicos(const std::string& s) {
  // Read by hand into the digits and a power of ten, so that the value is
  // exact and no length of text can overflow anything.
  std::string digits;
  std::int64_t exponent = 0;  // value = digits x 10^exponent ms
  std::size_t i = 0;
  auto isDigit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
  bool any = false;
  for (; isDigit(i); ++i, any = true) digits += s[i];
  if (i < s.size() && s[i] == '.') {
    for (++i; isDigit(i); ++i, any = true) {
      digits += s[i];
      --exponent;
    }
  }
  if (!any) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    if (!isDigit(i)) return std::nullopt;
    std::int64_t e = 0;
    for (; isDigit(i); ++i) e = std::min<std::int64_t>(e * 10 + (s[i] - '0'), 1'000'000);
    exponent += negative ? -e : e;
  }
  if (i != s.size()) return std::nullopt;
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) return 0;
  exponent += 9;  // milliseconds to picoseconds
  // digits x 10^exponent: the first `whole` digits are the integer part.
  const std::int64_t whole = static_cast<std::int64_t>(digits.size()) + exponent;
  const std::int64_t max = static_cast<std::int64_t>(kMaxTimeMillis) * kPicosPerMilli;
  if (whole > 18) return std::nullopt;  // past the range, and past what an int64 holds
  std::int64_t picos = 0;
  for (std::int64_t k = 0; k < whole; ++k)
    picos = picos * 10 + (k < static_cast<std::int64_t>(digits.size()) ? digits[static_cast<std::size_t>(k)] - '0' : 0);
  if (whole >= 0 && whole < static_cast<std::int64_t>(digits.size()) && digits[static_cast<std::size_t>(whole)] >= '5')
    ++picos;  // the first digit cut off rounds
  if (picos > max) return std::nullopt;
  return picos;
}

std::optional<double> parseTimeMillis(const std::string& s) {
  const auto picos = parseTimePicos(s);
  if (!picos) return std::nullopt;
  return parseDecimal(s);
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
  std::int64_t waited = 0;  // picoseconds of all waits so far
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
        script.settings.platform = platformNamed(w[1]);
        if (!script.settings.platform) fail("the platform is 'ios' or 'android', not '" + w[1] + "'");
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
      const auto picos = parseTimePicos(w[1]);
      if (!picos) fail("a wait is a number of milliseconds from 0 to " + formatWhole(kMaxTimeMillis) + ", not '" + w[1] + "'");
      c.picos = *picos;
      waited += *picos;
      if (waited > static_cast<std::int64_t>(kMaxTimeMillis) * kPicosPerMilli)
        fail("the script's waits come to more than " + formatWhole(kMaxTimeMillis) + " ms");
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
      if (std::abs(c.number) > kMaxTiltG) fail("a tilt is from -" + formatWhole(kMaxTiltG) + " to " + formatWhole(kMaxTiltG) + " g, not '" + w[1] + "'");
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
      if (!n || *n == 0 || *n > kMaxWinPotions)
        fail("win needs a whole number of potions from 1 to " + std::to_string(kMaxWinPotions) + ", not '" + w[1] + "'");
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
      } else if (w.size() >= 4 && w[1] == "scores" && (w.size() == 4 || w[3][0] == '[')) {
        c.kind = Command::Kind::PgScores;
        c.name = w[2];
        if (w[3][0] == '[') {
          const auto texts = jsonTexts(afterWords(raw, 3));
          if (!texts) fail("the display texts must be a JSON array of strings (for example [\"1,000\",\"12\"])");
          c.texts = *texts;
        } else if (w[3] != "-") {
          c.texts = splitCommas(w[3]);
          // A replay writes a list that holds an empty text as a JSON array,
          // which carries UTF-8 text only.
          if (!isUtf8(w[3])) fail("the display texts must be UTF-8 text");
        }
      } else {
        fail("expected 'pg signin' or 'pg scores BOARD T1,T2,...' ('-' for no entries, or a JSON array of texts)");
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

std::string readScriptText(const std::string& path) {
  std::ostringstream text;
  if (path == "-") {
    text << std::cin.rdbuf();
    if (std::cin.bad()) throw ScriptError("cannot read the script from standard input");
    return text.str();
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw ScriptError("the script " + path + " is a folder, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScriptError("cannot read the script " + path);
  text << in.rdbuf();
  if (in.bad()) throw ScriptError("cannot read the script " + path);
  return text.str();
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
      // Plain texts as a list; any that a list cannot carry as a JSON array,
      // with '#' escaped so that it does not start a comment.
      const bool plain = std::all_of(c.texts.begin(), c.texts.end(), [](const std::string& t) {
        return !t.empty() && t != "-" && t[0] != '[' &&
               t.find_first_of(", \t\r\v\f#") == std::string::npos;
      });
      if (!plain) {
        std::string array = nlohmann::json(c.texts).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        for (std::size_t at = 0; (at = array.find('#', at)) != std::string::npos;) array.replace(at, 1, "\\u0023");
        return s + array;
      }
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
