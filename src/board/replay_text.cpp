#include "board/replay_text.hpp"

#include <algorithm>

#include "board/refusal.hpp"

namespace qwel::board {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw Refusal(422, "bad_replay", message); }

// Well-formed UTF-8 without overlong forms, surrogates or code points past
// U+10FFFF; the only control bytes are tab, line feed and carriage return.
void checkText(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f)
        refuse("the replay holds a binary byte (" + std::to_string(c) + ") at byte " +
               std::to_string(p - reinterpret_cast<const unsigned char*>(text.data())));
      ++p;
      continue;
    }
    int extra = 0;
    std::uint32_t cp = 0;
    if (c >= 0xc2 && c <= 0xdf) extra = 1, cp = c & 0x1f;
    else if (c >= 0xe0 && c <= 0xef) extra = 2, cp = c & 0x0f;
    else if (c >= 0xf0 && c <= 0xf4) extra = 3, cp = c & 0x07;
    else refuse("the replay is not UTF-8 text");
    if (end - p <= extra) refuse("the replay is not UTF-8 text");
    for (int k = 1; k <= extra; ++k) {
      if ((p[k] & 0xc0) != 0x80) refuse("the replay is not UTF-8 text");
      cp = (cp << 6) | (p[k] & 0x3f);
    }
    const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    if (overlong || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) refuse("the replay is not UTF-8 text");
    p += extra + 1;
  }
}

}  // namespace

ReplayText readReplay(const std::string& text, std::size_t maxBytes) {
  if (text.size() > maxBytes)
    throw Refusal(413, "too_large", "the replay is " + std::to_string(text.size()) + " bytes, over the limit of " +
                                        std::to_string(maxBytes));
  if (text.empty()) refuse("the replay is empty");
  checkText(text);
  // The replay writer ends every line; a replay without its last newline was
  // cut short on the way.
  if (text.back() != '\n') refuse("the replay is truncated: its last line does not end");
  ReplayText r;
  try {
    r.script = parseScript(text, "replay");
  } catch (const ScriptError& e) {
    refuse(e.what());
  }
  if (!r.script.settings.seed) refuse("the replay has no seed setting");
  if (!r.script.settings.platform) refuse("the replay has no platform setting");
  std::int64_t at = 0;
  for (const Command& c : r.script.commands) {
    if (c.kind == Command::Kind::Wait) {
      at += c.picos;
      continue;
    }
    if (c.kind == Command::Kind::Dump) continue;
    r.inputs.push_back({at, commandText(c)});
  }
  r.endPicos = at;
  return r;
}

ReplayRelation relate(const ReplayText& accepted, const ReplayText& next) {
  const ScriptSettings& a = accepted.script.settings;
  const ScriptSettings& n = next.script.settings;
  if (a.seed != n.seed || a.platform != n.platform || a.screen != n.screen || a.record != n.record)
    return ReplayRelation::Conflict;
  const std::size_t shared = std::min(accepted.inputs.size(), next.inputs.size());
  if (!std::equal(next.inputs.begin(), next.inputs.begin() + static_cast<std::ptrdiff_t>(shared),
                  accepted.inputs.begin()))
    return ReplayRelation::Conflict;
  if (next.inputs.size() <= accepted.inputs.size()) return ReplayRelation::Repeat;
  // The accepted replay said that nothing happened until its end.
  if (next.inputs[shared].atPicos < accepted.endPicos) return ReplayRelation::Conflict;
  return ReplayRelation::Extends;
}

}  // namespace qwel::board
