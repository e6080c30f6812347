// The program's side of its contract with the page: every call from the
// program to the page (its script, web/qwel-page.js, and the browser APIs
// it reaches through the page), declared here and made in page.cpp. The
// calls the other way, from the page into the program, all go through
// web/qwel-program.js, which also defines the WebGL context's attributes
// that the page (making the context early) and the program both use. The
// functions the program exports for it are in src/app/web/main.cpp.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "seams/http_transport.hpp"

namespace qwel::web::page {

// --- what the page was given, and what it says ---
bool trace();                                         // ?trace
std::optional<std::string> option(const char* name);  // "script" (its text), "board" (an address)
void line(const std::string& text);                   // one of the game's output lines
void warn(const std::string& text);                   // on the browser's console
void failed(const std::string& message);              // the game cannot run: the page says why
void storageRefused();                                // the record is kept until the page closes
void firstFrame();                                    // the loading screen goes
void scriptDone();                                    // a script played to its end
bool iosSigns();                                      // the browser is on an iPhone, iPad or iPod
// From now on the page's going away for good (pagehide) is said to the program.
void watchLeaving();
std::string today();  // the date where the player is, "2026-12-23"

// --- sound, the atlas and the WebGL context ---
void adoptAudio();  // the page resumes Emscripten's AudioContext at the first touch
// Fetched and decoded by the page (in its workers, or on its own thread into
// plain pixels), then handed back.
void requestAtlas(const std::string& texFile, bool pixelsHere);
void uploadAtlasLevel(int level);  // into the texture bound in the current context

struct WebGLAttributes {
  bool alpha = false, depth = false, stencil = false, antialias = false;
  bool premultipliedAlpha = true, preserveDrawingBuffer = false, failIfMajorPerformanceCaveat = false;
  bool lowPower = true;  // powerPreference: 'low-power'
};
WebGLAttributes webglAttributes();

// --- the page's services ---
// A share of subject and message with the picture: the asset at url, or the
// PNG bytes given; its outcome comes back as the share's id settled.
void share(int id, const std::string& subject, const std::string& message, const std::string* url,
           const std::string* png);
bool copy(const std::string& text);                // false when the page has no clipboard
void loadPicture(int id, const std::string& url);  // decoded by the page, handed back by id

// --- localStorage; a browser may refuse any call ---
struct Stored {
  bool refused = false;
  std::optional<std::string> value;  // none: no such entry
};
Stored storageGet(const std::string& key);
bool storageSet(const std::string& key, const std::string& value);
bool storageRemove(const std::string& key);
std::optional<std::vector<std::string>> storageKeys(const std::string& prefix);  // none: refused
void askForPersistentStorage();                                                  // navigator.storage.persist()

// --- the board's transport: the answer comes back by id ---
void fetch(int id, const HttpRequest& request, std::size_t maxAnswerBytes);

}  // namespace qwel::web::page
