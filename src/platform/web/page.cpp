// Every call of the program to the page (declared in page.hpp), in one
// place: each is a function of the page's script (qwelPage in
// web/qwel-page.js) or a browser API called straight from here. The calls
// back, from the page to the program, all pass web/qwel-program.js.
#include "platform/web/page.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The calls' bodies are JavaScript, which the C++ formatter would break.
// clang-format off

// --- the page's options, notices and lines ---
EM_JS(int, qwel_page_trace, (), { return qwelPage.options.trace ? 1 : 0; });
// A text the page was given in its address (qwelPage.options[name]: the
// script's text, the board's address), to be freed, or null.
EM_JS(char*, qwel_page_text, (const char* name), {
  const s = qwelPage.options[UTF8ToString(name)];
  if (s === null || s === undefined) return 0;
  const n = lengthBytesUTF8(s) + 1;
  const p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});
EM_JS(void, qwel_page_failed, (const char* message), { qwelPage.failed(UTF8ToString(message)); });
EM_JS(void, qwel_page_line, (const char* text), { qwelPage.line(UTF8ToString(text)); });
EM_JS(void, qwel_page_warn, (const char* text), { qwelPage.warn(UTF8ToString(text)); });
EM_JS(void, qwel_page_storage_refused, (), { qwelPage.storageRefused(); });
EM_JS(void, qwel_page_first_frame, (), { qwelPage.firstFrame(); });
EM_JS(void, qwel_page_script_done, (), { qwelPage.scriptDone(); });
EM_JS(int, qwel_page_ios_signs, (), { return qwelPage.iosSigns() ? 1 : 0; });
// A page closed or left for another keeps nothing running: what the board
// has not acknowledged waits in localStorage for the next visit.
EM_JS(void, qwel_page_watch_leaving, (), {
  window.addEventListener('pagehide', (e) => {
    if (!e.persisted) qwelProgram.leaving();
  });
});

// Today's date where the player is ("2026-12-23"), for a submitted score.
EM_JS(void, qwel_page_today, (char* out), {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  stringToUTF8(d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()), out, 16);
});

// --- sound, the atlas and the WebGL context ---
// Gives the page Emscripten's AudioContext (made with the OpenAL device), to
// resume from the player's first touchend, click or key, and to report.
EM_JS(void, qwel_page_adopt_audio, (), {
  qwelPage.adoptAudio(typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx : null);
});
EM_JS(void, qwel_page_request_atlas, (const char* file, int pixelsHere), {
  qwelPage.loadAtlas(UTF8ToString(file), pixelsHere !== 0);
});
// GLctx: Emscripten's current WebGL context, whose texture the renderer bound.
EM_JS(void, qwel_page_upload_level, (int level), { qwelPage.uploadAtlasLevel(GLctx, level); });
// One of the context's attributes as the page defines them (qwelProgram.webgl): 1 or 0.
EM_JS(int, qwel_page_webgl_flag, (const char* name), { return qwelProgram.webgl[UTF8ToString(name)] ? 1 : 0; });
EM_JS(int, qwel_page_webgl_low_power, (), { return qwelProgram.webgl.powerPreference === 'low-power' ? 1 : 0; });

// --- the page's services ---
EM_JS(void, qwel_page_share, (int id, const char* subject, const char* message, const char* url, const void* png, int pngSize), {
  const bytes = png ? HEAPU8.slice(png, png + pngSize) : null;
  qwelPage.share(id, UTF8ToString(subject), UTF8ToString(message), url ? UTF8ToString(url) : null, bytes);
});

EM_JS(int, qwel_page_copy, (const char* text), { return qwelPage.copy(UTF8ToString(text)) ? 1 : 0; });

EM_JS(void, qwel_page_load_picture, (int id, const char* path), { qwelPage.loadPicture(id, UTF8ToString(path)); });

// --- localStorage ---
// 1 and *out (to be freed) for an entry, 0 for none, -1 when refused.
EM_JS(int, qwel_storage_get, (const char* key, char** out), {
  try {
    const v = window.localStorage.getItem(UTF8ToString(key));
    if (v === null) return 0;
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    HEAP32[out >> 2] = p;
    return 1;
  } catch (e) {
    return -1;
  }
});

EM_JS(int, qwel_storage_set, (const char* key, const char* value), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, qwel_storage_remove, (const char* key), {
  try {
    window.localStorage.removeItem(UTF8ToString(key));
    return 1;
  } catch (e) {
    return 0;
  }
});

// The keys that begin with prefix, one a line, in *out (to be freed); 0 when refused.
EM_JS(int, qwel_storage_keys, (const char* prefix, char** out), {
  try {
    const start = UTF8ToString(prefix);
    const found = [];
    for (let i = 0; i < window.localStorage.length; ++i) {
      const k = window.localStorage.key(i);
      if (k !== null && k.startsWith(start) && !k.includes('\n')) found.push(k);
    }
    const v = found.sort().join('\n');
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    HEAP32[out >> 2] = p;
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(void, qwel_storage_persist, (), {
  try {
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function() {});
  } catch (e) {
  }
});

// --- the board's transport ---
// Starts the request; its answer (error null unless it failed) comes back through qwelProgram.boardAnswer,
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
          qwelProgram.boardAnswer(id, status, bytes, error);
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

// clang-format on

}  // namespace

namespace qwel::web::page {

bool trace() { return qwel_page_trace() != 0; }

std::optional<std::string> option(const char* name) {
  char* s = qwel_page_text(name);
  if (s == nullptr) return std::nullopt;
  std::string text(s);
  std::free(s);
  return text;
}

void failed(const std::string& message) { qwel_page_failed(message.c_str()); }
void line(const std::string& text) { qwel_page_line(text.c_str()); }
void warn(const std::string& text) { qwel_page_warn(text.c_str()); }
void storageRefused() { qwel_page_storage_refused(); }
void firstFrame() { qwel_page_first_frame(); }
void scriptDone() { qwel_page_script_done(); }
bool iosSigns() { return qwel_page_ios_signs() != 0; }
void watchLeaving() { qwel_page_watch_leaving(); }

std::string today() {
  char buf[16] = {};
  qwel_page_today(buf);
  return buf;
}

void adoptAudio() { qwel_page_adopt_audio(); }
void requestAtlas(const std::string& texFile, bool pixelsHere) {
  qwel_page_request_atlas(texFile.c_str(), pixelsHere ? 1 : 0);
}
void uploadAtlasLevel(int level) { qwel_page_upload_level(level); }

WebGLAttributes webglAttributes() {
  auto flag = [](const char* name) { return qwel_page_webgl_flag(name) != 0; };
  WebGLAttributes a;
  a.alpha = flag("alpha");
  a.depth = flag("depth");
  a.stencil = flag("stencil");
  a.antialias = flag("antialias");
  a.premultipliedAlpha = flag("premultipliedAlpha");
  a.preserveDrawingBuffer = flag("preserveDrawingBuffer");
  a.failIfMajorPerformanceCaveat = flag("failIfMajorPerformanceCaveat");
  a.lowPower = qwel_page_webgl_low_power() != 0;
  return a;
}

void share(int id, const std::string& subject, const std::string& message, const std::string* url,
           const std::string* png) {
  qwel_page_share(id, subject.c_str(), message.c_str(), url != nullptr ? url->c_str() : nullptr,
                  png != nullptr ? png->data() : nullptr, png != nullptr ? static_cast<int>(png->size()) : 0);
}
bool copy(const std::string& text) { return qwel_page_copy(text.c_str()) == 1; }
void loadPicture(int id, const std::string& url) { qwel_page_load_picture(id, url.c_str()); }

Stored storageGet(const std::string& key) {
  char* text = nullptr;
  const int r = qwel_storage_get(key.c_str(), &text);
  if (r < 0) return {true, std::nullopt};
  if (r == 0) return {};
  Stored got{false, std::string(text)};
  std::free(text);
  return got;
}
bool storageSet(const std::string& key, const std::string& value) {
  return qwel_storage_set(key.c_str(), value.c_str()) == 1;
}
bool storageRemove(const std::string& key) { return qwel_storage_remove(key.c_str()) == 1; }
std::optional<std::vector<std::string>> storageKeys(const std::string& prefix) {
  char* text = nullptr;
  if (qwel_storage_keys(prefix.c_str(), &text) != 1) return std::nullopt;
  std::vector<std::string> out;
  const std::string all(text);
  std::free(text);
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = std::min(all.find('\n', start), all.size());
    out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}
void askForPersistentStorage() { qwel_storage_persist(); }

void fetch(int id, const HttpRequest& r, std::size_t maxAnswerBytes) {
  qwel_board_fetch(id, r.method.c_str(), r.url.c_str(), r.body.c_str(), r.text ? 1 : 0, r.bearer.c_str(),
                   static_cast<int>(r.timeoutMs), static_cast<int>(maxAnswerBytes));
}

}  // namespace qwel::web::page
