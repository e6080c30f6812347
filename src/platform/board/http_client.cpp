#include "platform/board/http_client.hpp"

#include <chrono>
#include <stdexcept>
#include <vector>

#include "platform/board/board_client.hpp"
#include "platform/board/curl_library.hpp"

namespace qwel::board {

namespace {

const CurlLibrary& systemCurl() {
  std::string why;
  const CurlLibrary* curl = CurlLibrary::load(kCurlLibrary, why);
  if (curl == nullptr) throw std::runtime_error(why);
  return *curl;
}

}  // namespace

struct HttpClient::Transfer {
  explicit Transfer(const CurlLibrary& c) : curl(c) {}
  const CurlLibrary& curl;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  HttpRequest request;
  Done done;
  std::string answer;
  bool tooLarge = false;
  char error[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (headers != nullptr) curl.slistFreeAll(headers);
    if (easy != nullptr) curl.easyCleanup(easy);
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

HttpClient::HttpClient(const CurlLibrary& curl) : curl_(curl), multi_(curl.multiInit()) {}

HttpClient::HttpClient() : HttpClient(systemCurl()) {}

std::unique_ptr<HttpClient> HttpClient::open(const std::string& library, std::string& why) {
  const CurlLibrary* curl = CurlLibrary::load(library, why);
  if (curl == nullptr) return nullptr;
  return std::make_unique<HttpClient>(*curl);
}

HttpClient::~HttpClient() {
  for (auto& [easy, t] : transfers_) curl_.multiRemoveHandle(static_cast<CURLM*>(multi_), t->easy);
  transfers_.clear();
  curl_.multiCleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::send(HttpRequest request, Done done) {
  auto t = std::make_unique<Transfer>(curl_);
  t->request = std::move(request);
  t->done = std::move(done);
  t->easy = curl_.easyInit();
  if (t->easy == nullptr) {
    t->done(HttpResponse{0, {}, "cannot start a request"});
    return;
  }
  CURL* e = t->easy;
  const HttpRequest& r = t->request;
  curl_.easySetopt(e, CURLOPT_URL, r.url.c_str());
  curl_.easySetopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_.easySetopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_.easySetopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_.easySetopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(r.timeoutMs, 5000L));
  curl_.easySetopt(e, CURLOPT_TIMEOUT_MS, r.timeoutMs);
  curl_.easySetopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
  curl_.easySetopt(e, CURLOPT_WRITEDATA, t.get());
  curl_.easySetopt(e, CURLOPT_ERRORBUFFER, t->error);
  curl_.easySetopt(e, CURLOPT_USERAGENT, "qwel");
  if (r.method == "GET") {
    curl_.easySetopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    curl_.easySetopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    curl_.easySetopt(e, CURLOPT_POSTFIELDS, r.body.c_str());
    curl_.easySetopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    t->headers = curl_.slistAppend(t->headers, r.text ? "Content-Type: text/plain; charset=utf-8"
                                                      : "Content-Type: application/json");
  }
  t->headers = curl_.slistAppend(t->headers, "Accept: application/json");
  t->headers = curl_.slistAppend(t->headers, "Expect:");  // no 100-continue round trip
  if (!r.bearer.empty()) t->headers = curl_.slistAppend(t->headers, ("Authorization: Bearer " + r.bearer).c_str());
  curl_.easySetopt(e, CURLOPT_HTTPHEADER, t->headers);
  if (curl_.multiAddHandle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
    Done d = std::move(t->done);
    d(HttpResponse{0, {}, "cannot start a request"});
    return;
  }
  transfers_.emplace(e, std::move(t));
}

void HttpClient::poll() {
  auto* multi = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_.multiPerform(multi, &running);
  // Finished transfers are taken out first: a callback may send new requests.
  std::vector<std::pair<std::unique_ptr<Transfer>, CURLcode>> ended;
  int left = 0;
  while (CURLMsg* m = curl_.multiInfoRead(multi, &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    auto it = transfers_.find(m->easy_handle);
    if (it == transfers_.end()) continue;
    curl_.multiRemoveHandle(multi, m->easy_handle);
    ended.emplace_back(std::move(it->second), m->data.result);
    transfers_.erase(it);
  }
  for (auto& [t, code] : ended) {
    HttpResponse r;
    if (code == CURLE_OK) {
      curl_.easyGetinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
      r.body = std::move(t->answer);
    } else if (t->tooLarge) {
      r.error = "the answer is larger than " + std::to_string(kMaxAnswerBytes / 1024) + " KiB";
    } else {
      r.error = t->error[0] != '\0' ? std::string(t->error) : std::string(curl_.easyStrerror(code));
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
    curl_.multiPoll(static_cast<CURLM*>(multi_), nullptr, 0, static_cast<int>(std::min<long long>(left, 50)), nullptr);
    poll();
  }
}

std::unique_ptr<HttpClient> openBoardHttp(const std::string& url, const std::string& library, const Warn& warn) {
  std::string why;
  auto http = HttpClient::open(library, why);
  if (!http) warn("this session is not ranked on the board " + url + ": " + why);
  return http;
}

}  // namespace qwel::board
