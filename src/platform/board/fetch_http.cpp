#include "platform/board/fetch_http.hpp"

#include <emscripten.h>

#include <string>
#include <utility>

namespace {

qwel::board::FetchHttp* live = nullptr;  // the page has one; its answers come here

// Starts the request; its answer (error null unless it failed) comes back through qwel_board_answer,
// whatever happens (a network failure, a timeout, an answer too large).
EM_JS(void, qwel_board_fetch,
      (int id, const char* method, const char* url, const char* body, int text, const char* bearer, int timeoutMs,
       int maxBytes),
      {
        const m = UTF8ToString(method);
        const headers = {'Accept' : 'application/json'};
        if (m !== 'GET') headers['Content-Type'] = text ? 'text/plain; charset=utf-8' : 'application/json';
        const token = UTF8ToString(bearer);
        if (token) headers['Authorization'] = 'Bearer ' + token;
        const init = {method : m, headers, mode : 'cors', credentials : 'omit', cache : 'no-store', redirect : 'error'};
        if (m !== 'GET') init.body = UTF8ToString(body);
        const stop = new AbortController();
        init.signal = stop.signal;
        const timer = setTimeout(() => stop.abort(), timeoutMs);
        const answer = (status, bytes, error) => {
          clearTimeout(timer);
          const p = _malloc(bytes.length + 1);
          HEAPU8.set(bytes, p);
          HEAPU8[p + bytes.length] = 0;
          let e = 0;
          if (error) {
            const n = lengthBytesUTF8(error) + 1;
            e = _malloc(n);
            stringToUTF8(error, e, n);
          }
          try {
            Module._qwel_board_answer(id, status, p, bytes.length, e);
          } finally {
            _free(p);
            if (e) _free(e);
          }
        };
        fetch(UTF8ToString(url), init)
            .then(async(r) => {
              const bytes = new Uint8Array(await r.arrayBuffer());
              if (bytes.length > maxBytes)
                answer(0, new Uint8Array(0), 'the answer is larger than ' + (maxBytes >> 10) + ' KiB');
              else
                answer(r.status, bytes, null);
            })
            .catch((e) => answer(0, new Uint8Array(0),
                                 stop.signal.aborted ? 'no answer within ' + timeoutMs + ' ms'
                                                     : String((e && e.message) || e || 'the request failed')));
      });

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void qwel_board_answer(int id, int status, const char* body, int length,
                                                       const char* error) {
  qwel::board::FetchHttp::answered(
      id, {status, std::string(body, static_cast<std::size_t>(length)), error != nullptr ? error : ""});
}

namespace qwel::board {

FetchHttp::FetchHttp() { live = this; }

FetchHttp::~FetchHttp() {
  if (live == this) live = nullptr;
}

void FetchHttp::send(HttpRequest r, Done done) {
  const int id = ++next_;
  waiting_.emplace(id, std::move(done));
  qwel_board_fetch(id, r.method.c_str(), r.url.c_str(), r.body.c_str(), r.text ? 1 : 0, r.bearer.c_str(),
                   static_cast<int>(r.timeoutMs), static_cast<int>(kMaxAnswerBytes));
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

}  // namespace qwel::board
