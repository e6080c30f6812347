// qwel.wasm: the game in the page. The page (web/qwel-page.js) puts the
// baked assets in /assets, then main() reads the scene and asks for the
// atlas. The functions below are the page's every way in (window.qwel and
// the answers of what the page does for the game), each called from
// web/qwel-program.js alone and listed in the build's exports.
#include <emscripten.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "runtime/messages.hpp"
#include "app/web/web_app.hpp"
#include "platform/web/fetch_http.hpp"
#include "platform/web/page.hpp"

namespace {

std::unique_ptr<qwel::web::WebApp> app;
std::string answer;  // the text a query last returned, alive until the next

// Every failure is an exception; at the top of each way in it becomes a
// message on the page, never an abort.
template <class Body>
auto guarded(Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& e) {
    qwel::web::page::failed(qwel::escapeControl(e.what()));
  } catch (...) {
    qwel::web::page::failed("an unexpected failure");
  }
  return decltype(body())();
}

const char* text(std::string s) {
  answer = std::move(s);
  return answer.c_str();
}

void step() {
  guarded([] { app->step(); });
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void qwel_atlas_level(int width, int height, int picture) {
  app->atlasLevel(width, height, picture != 0);
}
EMSCRIPTEN_KEEPALIVE void qwel_atlas_ready() {
  guarded([] { app->atlasReady(); });
}
EMSCRIPTEN_KEEPALIVE const char* qwel_state() {
  return guarded([] { return text(app->state()); });
}
EMSCRIPTEN_KEEPALIVE double qwel_now() { return app->nowMs(); }
EMSCRIPTEN_KEEPALIVE double qwel_origin() { return app->originMs(); }
EMSCRIPTEN_KEEPALIVE const char* qwel_replay() {
  return guarded([] { return text(app->replay()); });
}
// NaN: the game set no volume yet.
EMSCRIPTEN_KEEPALIVE double qwel_sound_volume() { return app->soundVolume().value_or(__builtin_nan("")); }
// How far the heap has been taken (bytes), for sizing the fixed heap.
EMSCRIPTEN_KEEPALIVE double qwel_heap_used() { return static_cast<double>(reinterpret_cast<std::uintptr_t>(sbrk(0))); }
EMSCRIPTEN_KEEPALIVE int qwel_storage_refused() { return app->storageRefused() ? 1 : 0; }
// Empty: the script plays (the page hears when it is done); else why it cannot.
EMSCRIPTEN_KEEPALIVE const char* qwel_play_script(const char* script) {
  return guarded([&] { return text(app->playScript(script).value_or("")); });
}
// The card the local screens show on top, as JSON lines (its title first); [] for none.
EMSCRIPTEN_KEEPALIVE const char* qwel_card() {
  return guarded([] { return text(app->card()); });
}
// The page is going away for good (pagehide, not kept for going back).
EMSCRIPTEN_KEEPALIVE void qwel_page_leaving() {
  guarded([] { app->leaving(); });
}
EMSCRIPTEN_KEEPALIVE void qwel_share_settled(int id) {
  guarded([&] { app->shareSettled(id); });
}
EMSCRIPTEN_KEEPALIVE void qwel_sound_arrived(const char* asset) {
  guarded([&] { app->soundArrived(asset); });
}
// The sound worker's samples for the asset (frames of mono float at rate).
EMSCRIPTEN_KEEPALIVE void qwel_sound_made(const char* asset, const float* samples, int frames, int rate) {
  const auto count = static_cast<std::size_t>(std::max(0, frames));
  guarded([&] { app->soundMade(asset, rate, std::span<const float>(samples, count)); });
}
EMSCRIPTEN_KEEPALIVE void qwel_picture_arrived(int id, int width, int height, const std::uint8_t* rgba) {
  guarded([&] { app->pictureArrived(id, width, height, rgba); });
}
// The browser's answer to the board's request id (error null unless it failed).
EMSCRIPTEN_KEEPALIVE void qwel_board_answer(int id, int status, const char* body, int length, const char* error) {
  std::string text = body != nullptr ? std::string(body, static_cast<std::size_t>(std::max(0, length))) : std::string();
  qwel::web::FetchHttp::answered(id, {status, std::move(text), error != nullptr ? error : ""});
}

}  // extern "C"

int main() {
  guarded([] {
    qwel::web::PageOptions options;
    options.trace = qwel::web::page::trace();
    options.script = qwel::web::page::option("script");
    options.board = qwel::web::page::option("board");
    app = std::make_unique<qwel::web::WebApp>(std::move(options));
    app->boot();
  });
  emscripten_set_main_loop(step, 0, false);
  return 0;
}
