// What the board client reads from outside: the board's answers and its own
// files in the data folder. The first byte picks the reader, the rest is the
// input. An answer is taken only with plain ids, a seed in range and
// numbers that are numbers, and its rows fit a card; a queued replay, a
// player file or a spare ticket that cannot be read is moved aside byte for
// byte, and one that is read reads back as written (a spare ticket only
// with a seed in range and sane times).
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_support.hpp"
#include "platform/board/board_folder.hpp"
#include "platform/board/board_services.hpp"

namespace {

using qwel::fuzz::check;
namespace board = qwel::board;

template <class F>
bool parses(F read) {
  try {
    read();
    return true;
  } catch (const board::MalformedAnswer&) {
    return false;
  }
}

void answers(unsigned which, const std::string& body) {
  switch (which % 5) {
    case 0:
      parses([&] {
        const board::Credentials c = board::credentialsFrom(body);
        check(board::plainId(c.player) && !c.token.empty(), "a player without an id or a token");
      });
      break;
    case 1:
      parses([&] {
        const board::Ticket t = board::ticketFrom(body, "android");
        check(board::plainId(t.id) && t.seed >= 1 && t.platform == "android", "a ticket that cannot be played on");
      });
      break;
    case 2: parses([&] { board::acceptedFrom(body); }); break;
    case 3:
      parses([&] {
        const board::BoardPage page = board::pageFrom(body);
        const board::BoardView view{page.entries, page.entries, page.total};
        const auto lines = board::boardLines(view, page.entries.empty() ? "" : page.entries.back().player, 10);
        check(!lines.empty() && lines.size() <= 10, "the rows do not fit the card");
        for (const std::string& l : lines)
          for (const char c : l) check(static_cast<unsigned char>(c) >= ' ' && c != 127, "a control character on a row");
      });
      break;
    case 4: parses([&] { check(board::plainId(board::playerFrom(body).player), "a record without a player"); }); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const qwel::fuzz::Scratch scratch;
  scratch.clear();
  const unsigned which = data[0];
  const std::string input(qwel::fuzz::textOf(data + 1, size - 1));
  if (which < 200) {
    answers(which, input);
    return 0;
  }
  // A file of the board's folder, as found at start-up.
  std::string warned;
  auto warn = [&](const std::string& w) { warned += w + "\n"; };
  const std::string url = "http://127.0.0.1:8080/";
  board::BoardFolder folder(scratch.dir(), url, warn);
  check(folder.usable(), "the scratch folder is not usable");
  if (which >= 240) {
    const auto file = folder.path() / "spare-ticket-android.json";
    scratch.write(std::filesystem::relative(file, scratch.dir()).string(), input);
    const auto spare = folder.takeSpare("android");
    if (!spare) {
      check(!warned.empty(), "a spare ticket went unread without a word");
      check(qwel::fuzz::readAll(file.string() + ".unreadable") == input, "a spare ticket set aside was not kept as it was");
    } else {
      const board::Ticket& t = spare->ticket;
      const auto expires = board::parseUtc(t.expiresAt);
      check(board::plainId(t.id) && t.seed >= 1 && t.platform == "android" && expires, "a spare that cannot be played on");
      check(spare->fetchedAt >= 946684800 && spare->fetchedAt <= *expires, "a spare fetched at no sane time");
      check(folder.saveSpare(*spare) && folder.takeSpare("android")->ticket.seed == t.seed, "a spare does not read back");
    }
  } else if (which % 2 == 0) {
    const auto file = folder.path() / "queue" / "t1.json";
    scratch.write(std::filesystem::relative(file, scratch.dir()).string(), input);
    const auto queued = folder.queue();
    if (queued.empty()) {
      check(!warned.empty(), "a queued replay went unread without a word");
      check(qwel::fuzz::readAll(file.string() + ".unreadable") == input, "a queued replay set aside was not kept as it was");
    } else {
      check(queued.size() == 1 && queued[0].ticket == "t1" && !queued[0].replay.empty(), "a queued replay misread");
      check(folder.enqueue(queued[0]) && folder.queue().at(0).replay == queued[0].replay, "a queued replay does not read back");
    }
  } else {
    const auto file = folder.path() / "player.json";
    scratch.write(std::filesystem::relative(file, scratch.dir()).string(), input);
    const auto player = folder.credentials();
    if (!player) {
      check(qwel::fuzz::readAll(file.string() + ".unreadable") == input, "a player file set aside was not kept as it was");
      // The file may hold a token: the warning never quotes it.
      const nlohmann::json doc = nlohmann::json::parse(input, nullptr, false);
      if (doc.is_object() && doc.contains("token") && doc["token"].is_string()) {
        const std::string token = doc["token"].get<std::string>();
        check(token.size() < 12 || warned.find(token) == std::string::npos, "the warning quotes the token");
      }
    } else {
      check(folder.saveCredentials(*player) && folder.credentials()->token == player->token, "a player does not read back");
    }
  }
  return 0;
}
