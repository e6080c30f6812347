// The board client's state kept as whole entries of a page's storage: the
// player, the spare ticket and the queue under the board's own prefix,
// read again by the next page; entries that cannot be read set aside,
// never lost, and said without the token; a store that refuses keeps it
// all in memory and says so once. Then the client over that keeping,
// opening its session in steps that never wait.
#include <gtest/gtest.h>

#include <map>

#include "fake_board.hpp"
#include "platform/board/board_client.hpp"
#include "platform/board/entry_keep.hpp"

namespace qwel::board {
namespace {

using testing::FakeBoard;

// A page's storage in memory; refusing, it takes and gives nothing.
class MemoryEntries final : public EntryStore {
 public:
  Got get(const std::string& key) override {
    if (refusing) return {true, std::nullopt};
    const auto it = entries.find(key);
    return {false, it == entries.end() ? std::nullopt : std::optional<std::string>(it->second)};
  }
  bool set(const std::string& key, const std::string& value) override {
    if (refusing) return false;
    entries[key] = value;
    return true;
  }
  bool remove(const std::string& key) override {
    if (refusing) return false;
    entries.erase(key);
    return true;
  }
  std::optional<std::vector<std::string>> keys(const std::string& prefix) override {
    if (refusing) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& [k, v] : entries)
      if (k.rfind(prefix, 0) == 0) out.push_back(k);
    return out;
  }

  std::map<std::string, std::string> entries;
  bool refusing = false;
};

constexpr const char* kUrl = "http://127.0.0.1:8080/";
constexpr const char* kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const Credentials kPlayer{"5f0c5f0c5f0c5f0c5f0c5f0c5f0c5f0c", kToken};
const SpareTicket kSpare{{"c3d4c3d4c3d4c3d4c3d4c3d4c3d4c3d4", 4000000000u, "android", "2099-01-01T00:00:00Z"}, 1798070400};

struct Keep {
  explicit Keep(MemoryEntries& store, const std::string& url = kUrl)
      : keep(store, url, [this](const std::string& w) { warnings.push_back(w); }, [this] { ++refusals; }) {}
  std::vector<std::string> warnings;
  int refusals = 0;
  EntryKeep keep;
};

TEST(EntryKeep, ThePlayerTheSpareAndTheQueueAreTheNextPagesUnderTheBoardsOwnPrefix) {
  MemoryEntries store;
  store.entries["qwel.kvd/record"] = "12";  // the game's own entries stay as they are
  {
    Keep page(store);
    page.keep.saveCredentials(kPlayer);
    page.keep.saveSpare(kSpare);
    page.keep.enqueue({"aaaa", "seed 1\nplatform android\nwait 10\n"});
    page.keep.enqueue({"bbbb", "seed 2\nplatform android\n"});
    page.keep.enqueue({"aaaa", "seed 1\nplatform android\nwait 10\npress\n"});  // a longer one replaces it
    EXPECT_TRUE(page.warnings.empty());
  }
  for (const auto& [key, value] : store.entries)
    if (key != "qwel.kvd/record") {
      EXPECT_EQ(key.rfind(entryPrefixFor(kUrl), 0), 0u) << key;
    }
  EXPECT_EQ(store.entries.count(entryPrefixFor(kUrl) + "queue/aaaa"), 1u);
  EXPECT_EQ(store.entries.at("qwel.kvd/record"), "12");

  Keep next(store);
  ASSERT_TRUE(next.keep.credentials());
  EXPECT_EQ(next.keep.credentials()->token, kToken);
  const std::vector<QueuedReplay> queue = next.keep.queue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].ticket, "aaaa");
  EXPECT_EQ(queue[0].replay, "seed 1\nplatform android\nwait 10\npress\n");
  // The spare is taken once: a second page finds none.
  EXPECT_TRUE(next.keep.hasSpare("android"));
  EXPECT_FALSE(next.keep.hasSpare("ios"));
  const auto spare = next.keep.takeSpare("android");
  ASSERT_TRUE(spare);
  EXPECT_EQ(spare->ticket.seed, 4000000000u);
  EXPECT_FALSE(next.keep.takeSpare("android"));
  next.keep.dequeue("bbbb");
  next.keep.refuse("aaaa", "ticket_expired");
  EXPECT_EQ(next.keep.queue().size(), 0u);
  EXPECT_EQ(store.entries.count(entryPrefixFor(kUrl) + "refused/aaaa"), 1u) << "a refused replay is kept";
  ASSERT_EQ(next.warnings.size(), 1u);
  EXPECT_NE(next.warnings[0].find("ticket_expired"), std::string::npos) << next.warnings[0];

  // Another board's page sees none of it.
  Keep other(store, "https://board.example/");
  EXPECT_FALSE(other.keep.credentials());
  EXPECT_TRUE(other.keep.queue().empty());
}

TEST(EntryKeep, AnEntryThatCannotBeReadIsSetAsideWithAMessageThatHoldsNoToken) {
  const std::string p = entryPrefixFor(kUrl);
  struct Case {
    const char* what;
    std::string key, text;
    std::function<void(EntryKeep&)> read;
  };
  const Case cases[] = {
      {"a player with no plain id", "player", std::string(R"({"player": "a b", "token": ")") + kToken + "\"}",
       [](EntryKeep& k) { EXPECT_FALSE(k.credentials()); }},
      {"a player that is not JSON", "player", std::string("{\"token\": \"") + kToken,
       [](EntryKeep& k) { EXPECT_FALSE(k.credentials()); }},
      {"a spare for another platform", "spare-android",
       R"({"ticket": "cc", "seed": 3, "platform": "ios", "expires_at": "2099-01-01T00:00:00Z", "fetched_at": 1})",
       [](EntryKeep& k) { EXPECT_FALSE(k.takeSpare("android")); }},
      {"a queued replay under another ticket's name", "queue/aaaa", R"({"ticket": "bbbb", "replay": "seed 1\n"})",
       [](EntryKeep& k) { EXPECT_TRUE(k.queue().empty()); }},
      {"an empty queued replay", "queue/aaaa", R"({"ticket": "aaaa", "replay": ""})",
       [](EntryKeep& k) { EXPECT_TRUE(k.queue().empty()); }},
  };
  for (const Case& c : cases) {
    MemoryEntries store;
    store.entries[p + c.key] = c.text;
    store.entries[p + "aside/" + c.key] = "an older one";
    Keep page(store);
    c.read(page.keep);
    EXPECT_EQ(store.entries.count(p + c.key), 0u) << c.what;
    EXPECT_EQ(store.entries[p + "aside/" + c.key + ".2"], c.text) << c.what << ": kept whole, beside the older one";
    EXPECT_EQ(store.entries[p + "aside/" + c.key], "an older one") << c.what;
    ASSERT_EQ(page.warnings.size(), 1u) << c.what;
    EXPECT_NE(page.warnings[0].find(p + "aside/" + c.key + ".2"), std::string::npos) << page.warnings[0];
    EXPECT_EQ(page.warnings[0].find(kToken), std::string::npos) << page.warnings[0];
  }
}

TEST(EntryKeep, AStoreThatRefusesKeepsEverythingInMemoryForThePagesLifeAndSaysSoOnce) {
  MemoryEntries store;
  store.refusing = true;
  Keep page(store);
  EXPECT_TRUE(page.keep.usable()) << "the session is ranked all the same";
  EXPECT_FALSE(page.keep.credentials());
  page.keep.saveCredentials(kPlayer);
  page.keep.saveSpare(kSpare);
  page.keep.enqueue({"aaaa", "seed 1\n"});
  page.keep.enqueue({"bbbb", "seed 2\n"});
  page.keep.dequeue("bbbb");
  EXPECT_EQ(page.refusals, 1);
  EXPECT_TRUE(page.keep.refused());
  ASSERT_TRUE(page.keep.credentials());
  EXPECT_EQ(page.keep.credentials()->player, kPlayer.player);
  ASSERT_EQ(page.keep.queue().size(), 1u);
  EXPECT_EQ(page.keep.queue()[0].ticket, "aaaa");
  EXPECT_TRUE(page.keep.takeSpare("android"));
  EXPECT_FALSE(page.keep.hasSpare("android"));
  // Storage given back later changes nothing: this page goes on in memory.
  store.refusing = false;
  page.keep.enqueue({"cccc", "seed 3\n"});
  EXPECT_TRUE(store.entries.empty());
  EXPECT_EQ(page.refusals, 1);
}

TEST(BoardAnswers, ATicketsSeedIsAnyWholeNumberFrom1To4294967295) {
  const auto ticket = [](const std::string& seed) {
    return R"({"ticket": "c3d4", "platform": "android", "expires_at": "2099-01-01T00:00:00Z", "seed": )" + seed + "}";
  };
  for (const char* good : {"1", "2147483648", "4294967295"})
    EXPECT_NO_THROW(ticketFrom(ticket(good), "android")) << good;
  EXPECT_EQ(ticketFrom(ticket("4294967295"), "android").seed, 4294967295u);
  for (const char* bad : {"0", "-1", "1.5", "4294967296", "1e300", "\"7\""})
    EXPECT_THROW(ticketFrom(ticket(bad), "android"), MalformedAnswer) << bad;
}

// The client over the page's keeping, opening its session as a page does:
// in steps, between frames, never waiting.
struct PageRun {
  explicit PageRun(MemoryEntries& store, const std::string& url)
      : keep(store, url, [this](const std::string& w) { warnings.push_back(w); }, nullptr),
        client(http, keep, url, "android", [this](const std::string& w) { warnings.push_back(w); }) {}
  // Frames until done() holds (at most 10 s).
  bool frames(const std::function<bool()>& done) {
    return testing::pollUntil(
        [this] {
          client.poll();
          http.waitFor(5);
        },
        done);
  }
  std::vector<std::string> warnings;
  HttpClient http;
  EntryKeep keep;
  BoardClient client;
};

TEST(BoardSessionInSteps, TheTicketArrivesBetweenFramesOrTheSessionIsUnrankedOnce) {
  MemoryEntries store;
  FakeBoard board;
  {
    PageRun page(store, board.url());
    page.client.beginSession(1500);
    EXPECT_TRUE(page.client.awaitingTicket()) << "it asked and did not wait";
    ASSERT_TRUE(page.frames([&] { return !page.client.awaitingTicket(); }));
    const auto ticket = page.client.endSession();
    ASSERT_TRUE(ticket) << testing::joined(page.warnings);
    EXPECT_GE(ticket->seed, FakeBoard::kSeedBase);
    EXPECT_TRUE(page.client.ranked());
    EXPECT_TRUE(page.warnings.empty()) << testing::joined(page.warnings);
    // The next page's spare, fetched in the background.
    ASSERT_TRUE(page.frames([&] { return page.keep.hasSpare("android"); }));
  }

  // The board down and no spare: no wait, one warning, the local stand-in answers.
  store.entries.erase(entryPrefixFor(board.url()) + "spare-android");
  board.setMode(FakeBoard::Mode::Failing);
  PageRun down(store, board.url());
  down.client.beginSession(1500);
  ASSERT_TRUE(down.frames([&] { return !down.client.awaitingTicket(); }));
  EXPECT_FALSE(down.client.endSession());
  EXPECT_FALSE(down.client.ranked());
  ASSERT_EQ(down.warnings.size(), 1u) << testing::joined(down.warnings);
  EXPECT_NE(down.warnings[0].find("this session is not ranked on the board"), std::string::npos) << down.warnings[0];
}

TEST(BoardSessionInSteps, ATicketLaterThanThePagesWaitIsKeptAsTheNextPagesSpare) {
  MemoryEntries store;
  FakeBoard board;
  board.setDelayMs(1200);
  PageRun page(store, board.url());
  page.client.beginSession(1500);
  // The page's frames run on while the board is slow; its time up, it plays unranked.
  for (int frame = 0; frame < 5; ++frame) page.client.poll();
  EXPECT_TRUE(page.client.awaitingTicket());
  EXPECT_FALSE(page.client.endSession());
  ASSERT_EQ(page.warnings.size(), 1u) << testing::joined(page.warnings);
  EXPECT_NE(page.warnings[0].find("did not answer within 1500 ms"), std::string::npos) << page.warnings[0];
  ASSERT_TRUE(page.frames([&] { return page.keep.hasSpare("android"); }));
  EXPECT_FALSE(page.client.ranked()) << "a late ticket is the next page's, not this one's";
  EXPECT_EQ(page.warnings.size(), 1u) << testing::joined(page.warnings);
}

}  // namespace
}  // namespace qwel::board
