#include "platform/web/fetch_http.hpp"

#include <string>
#include <utility>

#include "platform/web/page.hpp"

namespace {
qwel::web::FetchHttp* live = nullptr;  // the page has one; its answers come here
}  // namespace

namespace qwel::web {

FetchHttp::FetchHttp() { live = this; }

FetchHttp::~FetchHttp() {
  if (live == this) live = nullptr;
}

void FetchHttp::send(HttpRequest r, Done done) {
  const int id = ++next_;
  waiting_.emplace(id, std::move(done));
  page::fetch(id, r, kMaxAnswerBytes);
}

void FetchHttp::answered(int id, HttpResponse response) {
  if (live != nullptr && live->waiting_.count(id) != 0) live->arrived_.emplace_back(id, std::move(response));
}

void FetchHttp::poll() {
  // Taken out first: a callback may send new requests.
  std::vector<std::pair<int, HttpResponse>> ended = std::move(arrived_);
  arrived_.clear();
  for (auto& [id, response] : ended) {
    const auto it = waiting_.find(id);
    if (it == waiting_.end()) continue;
    Done done = std::move(it->second);
    waiting_.erase(it);
    done(response);
  }
}

void FetchHttp::waitFor(long) { poll(); }

}  // namespace qwel::web
