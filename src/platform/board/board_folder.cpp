#include "platform/board/board_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/filestore/atomic_file.hpp"

namespace qwel::board {

namespace fs = std::filesystem;
using nlohmann::json;

BoardFolder::BoardFolder(const fs::path& dataFolder, const std::string& url, Warn warn)
    : folder_(dataFolder / "board" / folderNameFor(url)), url_(url), warn_(std::move(warn)) {
  std::error_code ec;
  fs::create_directories(folder_ / "queue", ec);
  if (!ec) fs::create_directories(folder_ / "refused", ec);
  if (ec) {
    warn_("cannot make the board's folder " + folder_.string() + ": " + ec.message());
    return;
  }
  // The token lives here: the folder is the player's alone.
  ::chmod(folder_.c_str(), 0700);
  usable_ = true;
}

std::optional<Credentials> BoardFolder::credentials() {
  if (!usable_) return std::nullopt;
  std::optional<Credentials> out;
  bool keepAway = false;
  readOrSetAside(
      folder_ / "player.json",
      [&](const std::string& text) {
        // The parser's own message may quote the file, token and all: a plain one instead.
        const json doc = json::parse(text, nullptr, false);
        if (!doc.is_object() || !doc.contains("player") || !doc["player"].is_string() || !doc.contains("token") ||
            !doc["token"].is_string())
          throw std::runtime_error("it is not a player file");
        Credentials c{doc["player"].get<std::string>(), doc["token"].get<std::string>()};
        if (!plainId(c.player) || c.token.empty()) throw std::runtime_error("it holds no player");
        out = std::move(c);
      },
      warn_, "board player file", &keepAway);
  return out;
}

bool BoardFolder::saveCredentials(const Credentials& c) {
  if (!usable_) return false;
  const json doc = {{"board", url_}, {"player", c.player}, {"token", c.token}};
  if (const auto error = writeFileAtomically(folder_ / "player.json", doc.dump(2) + "\n", 0600)) {
    warn_("cannot keep the board's player file: " + *error);
    return false;
  }
  return true;
}

void BoardFolder::forgetCredentials(const std::string& why) {
  const fs::path from = folder_ / "player.json";
  const fs::path to = asideName(from);
  std::error_code ec;
  fs::rename(from, to, ec);
  warn_(why + "; its file is kept as " + (ec ? from : to).string() + " and a new player is made");
}

fs::path BoardFolder::spareFile(const std::string& platform) const { return folder_ / ("spare-ticket-" + platform + ".json"); }

bool BoardFolder::hasSpare(const std::string& platform) const {
  std::error_code ec;
  return usable_ && fs::is_regular_file(spareFile(platform), ec);
}

std::optional<SpareTicket> BoardFolder::takeSpare(const std::string& platform) {
  if (!usable_) return std::nullopt;
  // Renamed first: of two copies of the game started together, one gets it.
  const fs::path taken = folder_ / ("taking-" + platform + "-" + std::to_string(::getpid()) + ".json");
  std::error_code ec;
  fs::rename(spareFile(platform), taken, ec);
  if (ec) return std::nullopt;
  const std::optional<std::string> text = readKeptFile(taken, "board spare ticket");
  try {
    if (text) {
      SpareTicket out = spareFromText(*text, platform);
      fs::remove(taken, ec);
      return out;
    }
  } catch (const std::exception& e) {
    // Kept under its own name, beside where it was; the next spare is fetched.
    const fs::path aside = asideName(spareFile(platform));
    fs::rename(taken, aside, ec);
    warn_("the board's spare ticket " + spareFile(platform).string() + " cannot be played on (" + e.what() + "); it is " +
          (ec ? "left as " + taken.string() : "kept as " + aside.string()));
  }
  return std::nullopt;
}

bool BoardFolder::saveSpare(const SpareTicket& s) {
  if (!usable_) return false;
  if (const auto error = writeFileAtomically(spareFile(s.ticket.platform), spareText(s) + "\n", 0600)) {
    warn_("cannot keep the board's spare ticket: " + *error);
    return false;
  }
  return true;
}

std::vector<QueuedReplay> BoardFolder::queue() {
  std::vector<QueuedReplay> out;
  if (!usable_) return out;
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder_ / "queue", ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    bool keepAway = false;
    readOrSetAside(
        file,
        [&](const std::string& text) {
          QueuedReplay q = queuedFromText(text);
          if (file.stem() != q.ticket) throw std::runtime_error("its ticket is not its name");
          out.push_back(std::move(q));
        },
        warn_, "queued board replay", &keepAway);
  }
  return out;
}

bool BoardFolder::enqueue(const QueuedReplay& q) {
  if (!usable_) return false;
  if (const auto error = writeFileAtomically(queued(q.ticket), queuedText(q) + "\n", 0600)) {
    warn_("cannot queue the replay for the board: " + *error);
    return false;
  }
  return true;
}

void BoardFolder::dequeue(const std::string& ticket) {
  std::error_code ec;
  fs::remove(queued(ticket), ec);
}

void BoardFolder::refuse(const std::string& ticket, const std::string& why) {
  const fs::path to = folder_ / "refused" / (ticket + ".json");
  std::error_code ec;
  fs::rename(queued(ticket), to, ec);
  warn_("the board refused the replay of ticket " + ticket + " (" + why + "); it is kept in " +
        (ec ? queued(ticket) : to).string());
}

}  // namespace qwel::board
