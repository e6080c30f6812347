// The online board on the page, when one is configured (the page's
// ?board=URL, else the build's "board"): the board client over fetch() and
// localStorage, as the desktop's over libcurl and its data folder. The
// live session waits for its ticket at most kTicketWaitMs from boot, on
// the page's frames, never blocking one; without one it is unranked and
// the local stand-ins answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/board/board_client.hpp"
#include "platform/board/entry_keep.hpp"
#include "platform/web/fetch_http.hpp"
#include "platform/web/local_storage.hpp"

namespace qwel::web {

// How long the live session waits for a ticket before its first frame.
inline constexpr double kTicketWaitMs = 1500;

// The board's entries in the page's localStorage.
class BoardEntries final : public board::EntryStore {
 public:
  explicit BoardEntries(LocalStorage& storage) : storage_(storage) {}
  Got get(const std::string& key) override;
  bool set(const std::string& key, const std::string& value) override { return storage_.set(key, value); }
  bool remove(const std::string& key) override { return storage_.remove(key); }
  std::optional<std::vector<std::string>> keys(const std::string& prefix) override { return storage_.keys(prefix); }

 private:
  LocalStorage& storage_;
};

class PageBoard {
 public:
  using Warn = std::function<void(const std::string&)>;
  // The board the page plays against, or nothing: none configured, or an
  // address refused (warn says why). onRefused: the storage refused, so
  // the player and the queue live in memory until the page closes.
  static std::unique_ptr<PageBoard> open(const std::optional<std::string>& pageBoard, LocalStorage& storage,
                                         Warn warn, std::function<void()> onRefused, double nowMs);
  PageBoard(const std::string& url, LocalStorage& storage, Warn warn, std::function<void()> onRefused, double nowMs);

  // Whether the live session still waits for its ticket.
  bool waiting(double nowMs);
  // The live session's seed: its ticket's, or nothing (unranked, said once).
  std::optional<std::uint32_t> sessionSeed();
  bool ranked() const { return client_.ranked(); }
  // The client the live session's services play over, and which it posts its replay to.
  board::BoardClient& client() { return client_; }
  // From each frame (and as the page goes): the board's answers reach the
  // game at the frame's instant, and what is due is sent.
  void poll() { client_.poll(); }

 private:
  FetchHttp http_;
  BoardEntries entries_;
  board::EntryKeep keep_;
  board::BoardClient client_;
  double openedMs_ = 0;
  bool settled_ = false;
};

}  // namespace qwel::web
