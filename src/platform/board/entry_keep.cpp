#include "platform/board/entry_keep.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/board/board_url.hpp"

namespace qwel::board {

namespace {

using nlohmann::json;

constexpr const char* kPlayer = "player";

std::string spareName(const std::string& platform) { return "spare-" + platform; }
std::string queuedName(const std::string& ticket) { return "queue/" + ticket; }

}  // namespace

std::string entryPrefixFor(const std::string& url) { return "qwel.board/" + folderNameFor(url) + "/"; }

EntryKeep::EntryKeep(EntryStore& store, const std::string& url, Warn warn, std::function<void()> onRefused)
    : store_(store), url_(url), prefix_(entryPrefixFor(url)), warn_(std::move(warn)), onRefused_(std::move(onRefused)) {}

void EntryKeep::refuseStore() const {
  if (refused_) return;
  refused_ = true;
  if (onRefused_) onRefused_();
}

std::optional<std::string> EntryKeep::get(const std::string& name) const {
  if (!refused_) {
    EntryStore::Got got = store_.get(prefix_ + name);
    if (!got.refused) return std::move(got.value);
    refuseStore();
  }
  const auto it = memory_.find(name);
  return it == memory_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void EntryKeep::set(const std::string& name, const std::string& value) {
  if (!refused_ && store_.set(prefix_ + name, value)) return;
  refuseStore();
  memory_[name] = value;
}

void EntryKeep::remove(const std::string& name) {
  if (!refused_ && store_.remove(prefix_ + name)) return;
  refuseStore();
  memory_.erase(name);
}

std::vector<std::string> EntryKeep::names(const std::string& start) const {
  std::vector<std::string> out;
  if (!refused_) {
    if (auto keys = store_.keys(prefix_ + start)) {
      for (const std::string& k : *keys) out.push_back(k.substr(prefix_.size()));
      return out;
    }
    refuseStore();
  }
  for (auto it = memory_.lower_bound(start); it != memory_.end() && it->first.rfind(start, 0) == 0; ++it)
    out.push_back(it->first);
  return out;
}

std::string EntryKeep::moveAside(const std::string& name) {
  std::string aside = "aside/" + name;
  for (int n = 2; get(aside); ++n) aside = "aside/" + name + "." + std::to_string(n);
  if (const auto text = get(name)) set(aside, *text);
  remove(name);
  return aside;
}

void EntryKeep::setAside(const std::string& name, const std::string& what, const std::string& why) {
  const std::string aside = moveAside(name);
  warn_("the " + what + " " + prefix_ + name + " cannot be read (" + why + "); it is kept as " + prefix_ + aside);
}

std::optional<Credentials> EntryKeep::credentials() {
  const std::optional<std::string> text = get(kPlayer);
  if (!text) return std::nullopt;
  // The parser's own message may quote the entry, token and all: a plain one instead.
  const json doc = json::parse(*text, nullptr, false);
  if (doc.is_object() && doc.contains("player") && doc["player"].is_string() && doc.contains("token") &&
      doc["token"].is_string()) {
    Credentials c{doc["player"].get<std::string>(), doc["token"].get<std::string>()};
    if (plainId(c.player) && !c.token.empty()) return c;
  }
  setAside(kPlayer, "board player entry", "it holds no player");
  return std::nullopt;
}

bool EntryKeep::saveCredentials(const Credentials& c) {
  set(kPlayer, json{{"board", url_}, {"player", c.player}, {"token", c.token}}.dump());
  return true;
}

void EntryKeep::forgetCredentials(const std::string& why) {
  const std::string aside = moveAside(kPlayer);
  warn_(why + "; its entry is kept as " + prefix_ + aside + " and a new player is made");
}

bool EntryKeep::hasSpare(const std::string& platform) const { return get(spareName(platform)).has_value(); }

std::optional<SpareTicket> EntryKeep::takeSpare(const std::string& platform) {
  const std::string name = spareName(platform);
  const std::optional<std::string> text = get(name);
  if (!text) return std::nullopt;
  try {
    SpareTicket s = spareFromText(*text, platform);
    remove(name);
    return s;
  } catch (const std::exception& e) {
    setAside(name, "board spare ticket", e.what());
    return std::nullopt;
  }
}

bool EntryKeep::saveSpare(const SpareTicket& s) {
  set(spareName(s.ticket.platform), spareText(s));
  return true;
}

std::vector<QueuedReplay> EntryKeep::queue() {
  std::vector<QueuedReplay> out;
  for (const std::string& name : names("queue/")) {
    const std::optional<std::string> text = get(name);
    if (!text) continue;
    try {
      QueuedReplay q = queuedFromText(*text);
      if (name != queuedName(q.ticket)) throw std::runtime_error("its ticket is not its name");
      out.push_back(std::move(q));
    } catch (const std::exception& e) {
      setAside(name, "queued board replay", e.what());
    }
  }
  return out;
}

bool EntryKeep::enqueue(const QueuedReplay& q) {
  set(queuedName(q.ticket), queuedText(q));
  return true;
}

void EntryKeep::dequeue(const std::string& ticket) { remove(queuedName(ticket)); }

void EntryKeep::refuse(const std::string& ticket, const std::string& why) {
  const std::string from = queuedName(ticket), to = "refused/" + ticket;
  if (const auto text = get(from)) set(to, *text);
  remove(from);
  warn_("the board refused the replay of ticket " + ticket + " (" + why + "); it is kept as " + prefix_ + to);
}

}  // namespace qwel::board
