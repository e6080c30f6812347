#include "app/web/page_board.hpp"

#include "platform/board/board_url.hpp"
#include "services/game_config.hpp"

namespace qwel::web {

board::EntryStore::Got BoardEntries::get(const std::string& key) {
  PageStorage::Got got = storage_.get(key);
  return {got.refused, std::move(got.value)};
}

std::unique_ptr<PageBoard> PageBoard::open(const std::optional<std::string>& pageBoard, LocalStorage& storage,
                                           Warn warn, std::function<void()> onRefused, double nowMs) {
  // The page's own address wins over the build's; the build checked its own when it was configured.
  const std::string url = pageBoard.value_or(gameConfig().board);
  if (url.empty()) return nullptr;
  if (const auto problem = board::boardUrlProblem(url)) {
    warn("?board: " + *problem + ", not '" + url + "'; the game plays with the local stand-ins");
    return nullptr;
  }
  return std::make_unique<PageBoard>(url, storage, std::move(warn), std::move(onRefused), nowMs);
}

PageBoard::PageBoard(const std::string& url, LocalStorage& storage, Warn warn, std::function<void()> onRefused,
                     double nowMs)
    : entries_(storage),
      keep_(entries_, url, warn, std::move(onRefused)),
      client_(http_, keep_, url, "android", warn),
      openedMs_(nowMs) {
  client_.beginSession(static_cast<long>(kTicketWaitMs));
}

bool PageBoard::waiting(double nowMs) {
  if (settled_) return false;
  client_.poll();
  return client_.awaitingTicket() && nowMs - openedMs_ < kTicketWaitMs;
}

std::optional<std::uint32_t> PageBoard::sessionSeed() {
  settled_ = true;
  const auto ticket = client_.endSession();
  if (!ticket) return std::nullopt;
  return ticket->seed;
}

}  // namespace qwel::web
