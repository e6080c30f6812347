#include "platform/board/http_client.hpp"

#include <curl/curl.h>

#include <chrono>
#include <vector>

namespace qwel::board {

namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};

void curlOnce() { static CurlGlobal global; }

}  // namespace

struct HttpClient::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  HttpRequest request;
  Done done;
  std::string answer;
  bool tooLarge = false;
  char error[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (headers != nullptr) curl_slist_free_all(headers);
    if (easy != nullptr) curl_easy_cleanup(easy);
  }

  static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    if (t->answer.size() + n > kMaxAnswerBytes) {
      t->tooLarge = true;
      return 0;  // ends the transfer
    }
    t->answer.append(data, n);
    return n;
  }
};

HttpClient::HttpClient() {
  curlOnce();
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  for (auto& [easy, t] : transfers_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
  transfers_.clear();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::send(HttpRequest request, Done done) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->done = std::move(done);
  t->easy = curl_easy_init();
  if (t->easy == nullptr) {
    t->done(HttpResponse{0, {}, "cannot start a request"});
    return;
  }
  CURL* e = t->easy;
  const HttpRequest& r = t->request;
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(r.timeoutMs, 5000L));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, r.timeoutMs);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "qwel");
  if (r.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.c_str());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    t->headers = curl_slist_append(t->headers, r.text ? "Content-Type: text/plain; charset=utf-8"
                                                      : "Content-Type: application/json");
  }
  t->headers = curl_slist_append(t->headers, "Accept: application/json");
  t->headers = curl_slist_append(t->headers, "Expect:");  // no 100-continue round trip
  if (!r.bearer.empty()) t->headers = curl_slist_append(t->headers, ("Authorization: Bearer " + r.bearer).c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
    Done d = std::move(t->done);
    d(HttpResponse{0, {}, "cannot start a request"});
    return;
  }
  transfers_.emplace(e, std::move(t));
}

void HttpClient::poll() {
  auto* multi = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_multi_perform(multi, &running);
  // Finished transfers are taken out first: a callback may send new requests.
  std::vector<std::pair<std::unique_ptr<Transfer>, CURLcode>> ended;
  int left = 0;
  while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    auto it = transfers_.find(m->easy_handle);
    if (it == transfers_.end()) continue;
    curl_multi_remove_handle(multi, m->easy_handle);
    ended.emplace_back(std::move(it->second), m->data.result);
    transfers_.erase(it);
  }
  for (auto& [t, code] : ended) {
    HttpResponse r;
    if (code == CURLE_OK) {
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
      r.body = std::move(t->answer);
    } else if (t->tooLarge) {
      r.error = "the answer is larger than " + std::to_string(kMaxAnswerBytes / 1024) + " KiB";
    } else {
      r.error = t->error[0] != '\0' ? std::string(t->error) : std::string(curl_easy_strerror(code));
    }
    t->done(r);
  }
}

void HttpClient::waitFor(long ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  poll();
  while (!transfers_.empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, static_cast<int>(std::min<long long>(left, 50)), nullptr);
    poll();
  }
}

}  // namespace qwel::board
