// The board client's state in a store of text entries where each write
// replaces one entry whole (the page's localStorage), so a closed page
// never leaves half an entry. Under "qwel.board/<board's name>/": the
// player ("player"), the spare tickets ("spare-android", "spare-ios"), the
// queue ("queue/<ticket>"), the replays refused for good
// ("refused/<ticket>") and entries that could not be read ("aside/...").
// Where the store refuses (private mode, blocked storage, no quota) all of
// it is kept in memory for the page's life, and onRefused runs once.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/board/board_keep.hpp"

namespace qwel::board {

class EntryStore {
 public:
  struct Got {
    bool refused = false;
    std::optional<std::string> value;  // none: no such entry
  };
  virtual ~EntryStore() = default;
  virtual Got get(const std::string& key) = 0;
  // Each false when the store refused.
  virtual bool set(const std::string& key, const std::string& value) = 0;
  virtual bool remove(const std::string& key) = 0;
  // The keys that begin with prefix; nothing when the store refused.
  virtual std::optional<std::vector<std::string>> keys(const std::string& prefix) = 0;
};

// The prefix of every entry of the board at that address.
std::string entryPrefixFor(const std::string& boardUrl);

class EntryKeep final : public BoardKeep {
 public:
  using Warn = std::function<void(const std::string&)>;
  EntryKeep(EntryStore& store, const std::string& boardUrl, Warn warn, std::function<void()> onRefused);
  const std::string& prefix() const { return prefix_; }
  // Whether everything is now kept in memory only.
  bool refused() const { return refused_; }

  bool usable() const override { return true; }
  std::optional<Credentials> credentials() override;
  bool saveCredentials(const Credentials& c) override;
  void forgetCredentials(const std::string& why) override;
  std::optional<SpareTicket> takeSpare(const std::string& platform) override;
  bool hasSpare(const std::string& platform) const override;
  bool saveSpare(const SpareTicket& spare) override;
  std::vector<QueuedReplay> queue() override;
  bool enqueue(const QueuedReplay& q) override;
  void dequeue(const std::string& ticket) override;
  void refuse(const std::string& ticket, const std::string& why) override;

 private:
  std::optional<std::string> get(const std::string& name) const;
  void set(const std::string& name, const std::string& value);
  void remove(const std::string& name);
  std::vector<std::string> names(const std::string& start) const;
  // Moves the entry to aside/<name> (or .2, .3, ...), and returns that name.
  std::string moveAside(const std::string& name);
  // Moves the entry aside and says why it could not be read.
  void setAside(const std::string& name, const std::string& what, const std::string& why);
  void refuseStore() const;

  EntryStore& store_;
  std::string url_;
  std::string prefix_;
  Warn warn_;
  std::function<void()> onRefused_;
  mutable bool refused_ = false;
  std::map<std::string, std::string> memory_;  // by name below the prefix, once the store refused
};

}  // namespace qwel::board
