// The program as the page sees it: the WebGL context both of them make, and
// every call from the page into the program (qwel.wasm's exports, listed in
// src/app/web/CMakeLists.txt and made in src/app/web/main.cpp). The page's
// own script (qwel-page.js) and the program's calls to the page
// (src/platform/web/page.cpp) reach the program through window.qwelProgram
// alone. The calls the other way are declared in src/platform/web/page.hpp.
'use strict';

(function () {
  // The text as UTF-8 with its terminating zero in the program's memory (to be freed).
  function cString(text) {
    const bytes = new TextEncoder().encode(text);
    const p = Module._malloc(bytes.length + 1);
    Module.HEAPU8.set(bytes, p);
    Module.HEAPU8[p + bytes.length] = 0;
    return p;
  }
  // Calls f with bytes copied into the program's memory for the time of the call.
  function withBytes(bytes, f) {
    const p = bytes && bytes.length > 0 ? Module._malloc(bytes.length) : 0;
    if (p) Module.HEAPU8.set(bytes, p);
    try {
      return f(p);
    } finally {
      if (p) Module._free(p);
    }
  }
  function withText(text, f) {
    const p = cString(text);
    try {
      return f(p);
    } finally {
      Module._free(p);
    }
  }
  const textOf = (p) => Module.UTF8ToString(p);

  window.qwelProgram = {
    // The context's attributes, asked for by the page as it makes the
    // context early (while the program downloads) and by the program as it
    // takes that context over; the browser grants what it can, and a test
    // reads them back with getContextAttributes(). Antialiasing is off: the
    // art is drawn from mipmapped texels, whose edges are soft already.
    webgl: Object.freeze({
      alpha: false, depth: false, stencil: false, antialias: false, premultipliedAlpha: true,
      preserveDrawingBuffer: false, powerPreference: 'low-power', failIfMajorPerformanceCaveat: false,
    }),

    // The atlas the program asked for, decoded: each level's size (and
    // whether the page has its picture), then that it is ready.
    atlasLevel(width, height, picture) { Module._qwel_atlas_level(width, height, picture ? 1 : 0); },
    atlasReady() { Module._qwel_atlas_ready(); },
    // A picture the program asked to load: its RGBA pixels, or null when it failed.
    pictureArrived(id, width, height, pixels) {
      withBytes(pixels, (p) => Module._qwel_picture_arrived(id, width, height, p));
    },
    shareSettled(id) { Module._qwel_share_settled(id); },
    // A sound's file, fetched after the first frame, put where the program reads it.
    soundArrived(name, bytes) {
      FS.writeFile('/assets/sounds/' + name + '.ogg', bytes);
      withText(name, (n) => Module._qwel_sound_arrived(n));
    },
    // A sound made by the page's worker: mono float samples at rate. False
    // when the program's memory has no room for them.
    soundMade(name, samples, rate) {
      const p = Module._malloc(samples.byteLength);
      if (!p) return false;
      try {
        Module.HEAPU8.set(new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength), p);
        withText(name, (n) => Module._qwel_sound_made(n, p, samples.length, rate));
      } finally {
        Module._free(p);
      }
      return true;
    },
    // The board's answer to the request id (error null unless it failed).
    boardAnswer(id, status, bytes, error) {
      withBytes(bytes, (p) => {
        const e = error ? cString(error) : 0;
        try {
          Module._qwel_board_answer(id, status, p, bytes.length, e);
        } finally {
          if (e) Module._free(e);
        }
      });
    },
    // The page goes for good (pagehide, not kept for going back).
    leaving() { Module._qwel_page_leaving(); },

    // What window.qwel answers.
    state: () => textOf(Module._qwel_state()),
    now: () => Module._qwel_now(),
    origin: () => Module._qwel_origin(),
    replay: () => textOf(Module._qwel_replay()),
    // Starts a session playing the script: '' when it plays, else why it cannot.
    playScript: (text) => withText(text, (p) => textOf(Module._qwel_play_script(p))),
    // The last volume the game set, or null before it set one.
    soundVolume() {
      const v = Module._qwel_sound_volume();
      return Number.isNaN(v) ? null : v;
    },
    storageRefused: () => Module._qwel_storage_refused() !== 0,
    heapUsed: () => Module._qwel_heap_used(),
    card: () => JSON.parse(textOf(Module._qwel_card())),
  };
})();
