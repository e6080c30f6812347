// A library of qwel.wasm's JavaScript, linked after Emscripten's own: the
// page alone decides when sound may start. Emscripten's OpenAL resumes its
// AudioContext at the first touchstart, mousedown or keydown; a browser that
// counts a press as a gesture would then start the sound as the finger comes
// down. The page resumes it from the end of the first touch, a click or a
// key (web/qwel-page.js), so the automatic resume is made to do nothing.
mergeInto(LibraryManager.library, {
  $autoResumeAudioContext: function (ctx, elements) {},
});
