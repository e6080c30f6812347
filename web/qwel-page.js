// The page around qwel.wasm: it loads the program and the assets (showing
// the progress), hands the browser's work to the game (the atlas decoded
// by the browser, pictures, sharing, the clipboard, the AudioContext's
// unlock), shows the page's notices, and, once the first frame is drawn,
// offers window.qwel (see the README's web section).
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const el = (id) => document.getElementById(id);
  const lines = [];
  let audioContext = null;
  let scriptWaiters = [];
  let toastTimer = 0;
  let soundNames = [];
  const pictureFiles = new Map();  // url: the file of a picture the game loaded

  // Bytes fetched so far and expected, for the loading screen, in two
  // parts downloading side by side: the program and the data (with the
  // atlas's list), and the atlas's pictures (known once the scene and the
  // list are in). Each
  // fills its own share of the bar, and the bar never goes back when a
  // part's files become known late.
  const progress = [{ done: 0, total: 0, share: 0.5 }, { done: 0, total: 0, share: 0.5 }];
  let shownProgress = 0;
  const stageOf = (url) => progress[/atlas.*\.webp$/.test(url) ? 1 : 0];
  const atlasFetched = [];  // for the service worker
  function showProgress() {
    let f = 0;
    for (const stage of progress) f += stage.share * (stage.total > 0 ? Math.min(1, stage.done / stage.total) : 0);
    shownProgress = Math.max(shownProgress, f);
    el('loading').querySelector('.fill').style.width = (100 * shownProgress).toFixed(1) + '%';
  }

  // A file's response whose body is counted into the progress as it is
  // read (by whoever reads it: the wasm compiler reads the program's).
  async function fetchCounted(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    const length = Number(response.headers.get('Content-Length')) || 0;
    const stage = stageOf(url);
    if (/atlas/.test(url) && !atlasFetched.includes(url)) atlasFetched.push(url);
    stage.total += length;
    showProgress();
    const headers = response.headers;
    if (!response.body || !response.body.getReader) {
      const bytes = await response.arrayBuffer();
      stage.done += length;
      showProgress();
      return new Response(bytes, { headers });
    }
    const reader = response.body.getReader();
    let got = 0;
    const body = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) {
          if (got < length) stage.done += length - got;  // a compressed transfer counts what it stood for
          showProgress();
          controller.close();
          return;
        }
        got += value.length;
        stage.done += value.length;
        showProgress();
        controller.enqueue(value);
      },
    });
    return new Response(body, { headers });
  }

  // A picture's file, whole: the browser gathers its body off this thread
  // (a counted body needs this thread for every piece). Counted into the
  // progress once in.
  async function fetchPicture(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    const stage = stageOf(url), length = Number(response.headers.get('Content-Length')) || 0;
    if (!atlasFetched.includes(url)) atlasFetched.push(url);
    stage.total += length;
    showProgress();
    const blob = await response.blob();
    stage.done += length;
    showProgress();
    return blob;
  }

  async function fetchBytes(url) {
    return new Uint8Array(await (await fetchCounted(url)).arrayBuffer());
  }

  // The program, compiled as it downloads (the server says application/wasm).
  async function compileProgram(url) {
    if (WebAssembly.compileStreaming) {
      try {
        return await WebAssembly.compileStreaming(fetchCounted(url));
      } catch (e) {
        if (!(e instanceof TypeError)) throw e;  // served as some other type: compiled from its bytes below
      }
    }
    return WebAssembly.compile(await fetchBytes(url));
  }

  // The atlas's bands are decoded in workers, side by side: a decode
  // started on this thread reads its file here first, which waits for the
  // program's start (one long task), and the pictures are wanted as soon as
  // that is done. Straight colour in the file: premultiplied as it is
  // decoded, with no colour conversion. Where no worker can be made,
  // decoded here.
  const DECODE = { premultiplyAlpha: 'premultiply', colorSpaceConversion: 'none' };
  const decoderSource = `'use strict';
    self.onmessage = (e) => {
      const { id, file, options } = e.data;
      createImageBitmap(file, options).then(
        (picture) => self.postMessage({ id, picture }, [picture]),
        (error) => self.postMessage({ id, error: String(error && error.message || error) }));
    };`;
  // Two workers decode the four bands of a level in the least time under
  // software rendering (bench/web/atlas_paths.js; four are no faster).
  const DECODERS = 2;
  const decoders = [];
  const decodes = new Map();
  let lastDecode = 0;
  function decodeHere(file) { return createImageBitmap(file, DECODE); }
  function startDecoders() {
    let source;
    try {
      source = URL.createObjectURL(new Blob([decoderSource], { type: 'text/javascript' }));
    } catch (e) {
      return;
    }
    for (let i = 0; i < DECODERS; ++i) {
      let worker;
      try {
        worker = new Worker(source);
      } catch (e) {
        break;
      }
      worker.onmessage = (e) => {
        const d = e.data, waiting = decodes.get(d.id);
        decodes.delete(d.id);
        if (d.picture) waiting.resolve(d.picture);
        else waiting.reject(new Error(d.error));
      };
      worker.onerror = () => {
        // This worker cannot run here: what it was given is decoded on this thread.
        decoders.splice(decoders.indexOf(worker), 1);
        for (const [id, waiting] of decodes) {
          if (waiting.worker !== worker) continue;
          decodes.delete(id);
          decodeHere(waiting.file).then(waiting.resolve, waiting.reject);
        }
      };
      decoders.push(worker);
    }
  }
  // A picture's file (a Blob) decoded.
  function decodePicture(file) {
    if (decoders.length === 0) return decodeHere(file);
    return new Promise((resolve, reject) => {
      const id = ++lastDecode;
      const worker = decoders[id % decoders.length];
      decodes.set(id, { resolve, reject, file, worker });
      worker.postMessage({ id, file, options: DECODE });
    });
  }

  // The atlas's size classes and their level lists, written into this
  // script by the build: [{scale, stem, levels}], smallest scale first.
  const ATLAS_CLASSES = /*@QWEL_ATLAS_CLASSES@*/null;

  // An atlas size class ("atlas-2x"): its level list, its bands' files
  // (each a Blob to come; a level without bands is the GPU's to make), the
  // decoded pictures to come, and when every picture is with the decoders
  // (given). Each band is handed to the decoders as soon as it arrives;
  // with inWorkers false nothing is decoded yet (levels is null).
  async function fetchAtlas(stem, inWorkers = true) {
    const known = (ATLAS_CLASSES || []).find((c) => c.stem === stem);
    const list = known ? { levels: known.levels } :
      JSON.parse(new TextDecoder().decode(await fetchBytes('assets/' + stem + '.json')));
    const files = list.levels.map((level) => level.bands &&
      level.bands.map((band) => ({ y: band.y, file: fetchPicture('assets/' + band.file) })));
    const given = [];
    const levels = inWorkers ? Promise.all(files.map((bands) => bands && Promise.all(bands.map(({ y, file }) => {
      const picture = file.then(decodePicture);
      given.push(file.then(() => {}, () => {}));  // after decodePicture's: reactions run in order
      return picture.then((p) => ({ y, picture: p }));
    })))) : null;
    if (levels) levels.catch(() => {});  // reported when the program asks for them
    return { stem, list, files, levels, given: Promise.all(given) };
  }
  function closeAtlas(levels) {
    for (const bands of levels) for (const band of bands || []) if (band.picture) band.picture.close();
  }

  // A picture's pixels, straight colour, through a 2D canvas on this thread.
  function pixelsOf(bitmap) {
    const c = document.createElement('canvas');
    c.width = bitmap.width;
    c.height = bitmap.height;
    const g = c.getContext('2d', { willReadFrequently: true });
    g.drawImage(bitmap, 0, 0);
    const image = g.getImageData(0, 0, c.width, c.height);
    c.width = c.height = 0;  // its store goes now, not when collected
    return image;
  }

  // The atlas's bands decoded on this thread into plain pixels: the
  // plainest upload there is, for a GL that refuses the pictures the
  // workers made (WebKitGTK's refuses every bitmap a worker made).
  function decodePixelsHere(atlas) {
    return Promise.all(atlas.files.map((bands) => bands && Promise.all(bands.map(async ({ y, file }) => {
      const bitmap = await createImageBitmap(await file, { colorSpaceConversion: 'none' });
      try {
        return { y, pixels: pixelsOf(bitmap) };
      } finally {
        bitmap.close();
      }
    }))));
  }

  // The size class the program will ask for, worked out from the classes
  // and the canvas as the program does it (the smallest class showing the
  // stage at one texel per screen pixel or more, else the largest), so that
  // the atlas downloads and decodes from the page's first moment. Should
  // the program ask for another, that one is fetched when it asks.
  let atlasAhead = null;  // {stem, atlas: Promise}
  let keptAtlas = null;   // the atlas being handed to the program, its files kept
  let uploading = [];     // its levels, while the program uploads them

  // The levels' sizes, then ready: the program makes its renderer, which
  // uploads each level (uploadAtlasLevel) before this returns.
  function handAtlas(list, levels) {
    uploading = levels;
    try {
      list.levels.forEach((level, i) => qwelProgram.atlasLevel(level.width, level.height, !!levels[i]));
      qwelProgram.atlasReady();
    } finally {
      uploading = [];
    }
  }
  function fetchAtlasAhead() {
    if (!ATLAS_CLASSES || ATLAS_CLASSES.length === 0) return;
    const classes = [...ATLAS_CLASSES].sort((a, b) => a.scale - b.scale);
    const r = el('canvas').getBoundingClientRect(), ratio = window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
    const w = Math.max(1, Math.round(r.width * ratio)), h = Math.max(1, Math.round(r.height * ratio));
    const pxPerUnit = h > 1.5 * w ? w / 640 : h / 960;  // the stage is 640 x 960 units
    const chosen = classes.find((c) => c.scale >= pxPerUnit) || classes[classes.length - 1];
    atlasAhead = { stem: chosen.stem, atlas: fetchAtlas(chosen.stem) };
    atlasAhead.atlas.catch(() => {});  // reported when the program asks for it
  }

  // The program's WebGL context, made now with the attributes the program
  // takes it over with (qwelProgram.webgl): the browser takes tens of
  // milliseconds to make one, spent here while the program downloads and
  // compiles instead of in the program's start, which is given this context.
  function makeContextEarly() {
    try {
      el('canvas').getContext('webgl', qwelProgram.webgl);
    } catch (e) {
      // The program's own request says why there is none.
    }
  }

  function toast(text) {
    const t = el('toast');
    t.textContent = text;
    t.hidden = false;
    t.style.opacity = '1';
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { t.hidden = true; }, 2600);
  }

  function notice(text) {
    const n = el('notice');
    n.textContent = text;
    n.hidden = false;
  }

  function fail(message) {
    console.error('qwel: ' + message);
    const l = el('loading');
    l.hidden = false;
    l.style.opacity = '1';
    l.classList.add('failed');
    l.querySelector('.text').textContent = 'The game cannot run here: ' + message;
  }

  // The AudioContext can only be resumed in the handler of a touch's end, a
  // click or a key; the first touch also asks iOS for the motion sensor.
  let motionAsked = false;
  function unlock(e) {
    if (audioContext && audioContext.state === 'suspended') audioContext.resume().catch(() => {});
    if (!motionAsked && e.type === 'touchend' && window.DeviceMotionEvent &&
        typeof DeviceMotionEvent.requestPermission === 'function') {
      motionAsked = true;
      DeviceMotionEvent.requestPermission().catch(() => {});  // refused: the lamp stays still
    }
  }
  for (const type of ['touchend', 'click', 'keydown']) window.addEventListener(type, unlock, true);
  window.addEventListener('contextmenu', (e) => e.preventDefault());

  // iPhone, iPad (also when it says it is a Mac) and iPod.
  const ios = /iPad|iPhone|iPod/.test(navigator.userAgent) ||
              (navigator.userAgent.includes('Macintosh') && navigator.maxTouchPoints > 1);

  // What qwel.wasm calls (src/platform/web/page.cpp makes every call).
  window.qwelPage = {
    options: { trace: params.has('trace'), script: null, board: params.get('board') },
    line(text) {
      lines.push(text);
      console.log(text);
    },
    warn(text) { console.warn('qwel: ' + text); },
    failed(message) { fail(message); },
    storageRefused() { notice('This browser does not let the game keep your record: it is kept until you close the page.'); },
    iosSigns() { return ios; },
    adoptAudio(context) { audioContext = context; },
    firstFrame() { pageReady(); },
    scriptDone() {
      const waiting = scriptWaiters;
      scriptWaiters = [];
      for (const w of waiting) w.resolve();
    },
    // Fetched at start and again after a lost context: the decoded picture is
    // dropped once uploaded (tens of MB in a phone browser), and the HTTP
    // cache or the service worker answers the second fetch.
    // The first time, the class fetched ahead answers (when it is the one
    // asked for). Asked for again as pixels decoded here (the GPU refused
    // the workers' pictures), the files already fetched answer.
    async loadAtlas(texFile, pixelsHere) {
      let levels = [];
      try {
        const stem = texFile.replace(/\.tex$/, '');
        const kept = pixelsHere && keptAtlas && keptAtlas.stem === stem ? keptAtlas : null;
        const ahead = atlasAhead && atlasAhead.stem === stem ? atlasAhead.atlas : null;
        atlasAhead = null;
        const atlas = kept || await (ahead || fetchAtlas(stem, !pixelsHere));
        levels = await (pixelsHere ? decodePixelsHere(atlas) : atlas.levels);
        // Its files, should the program ask for them again while it uploads.
        keptAtlas = pixelsHere ? null : atlas;
        handAtlas(atlas.list, levels);
      } catch (e) {
        fail('the art cannot be loaded (' + e.message + ')');
      } finally {
        // Uploaded by now (or the context was lost meanwhile: fetched again at its restore).
        keptAtlas = null;
        closeAtlas(levels);
      }
    },
    // The levels below the pictures are made by the GPU (a box filter of the
    // premultiplied level above, as the baked chain is made), when the
    // program asks for them.
    uploadAtlasLevel(gl, level) {
      gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
      gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
      for (const band of uploading[level] || []) {
        if (band.picture) {
          gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);  // premultiplied as it was decoded
          gl.texSubImage2D(gl.TEXTURE_2D, level, 0, band.y, gl.RGBA, gl.UNSIGNED_BYTE, band.picture);
        } else {
          const { width, height, data } = band.pixels;
          gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);  // straight colour, premultiplied as it goes up
          gl.texSubImage2D(gl.TEXTURE_2D, level, 0, band.y, width, height, gl.RGBA, gl.UNSIGNED_BYTE,
                           new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
        }
      }
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    },
    // Its file is kept for sharing: the share picture is one of these, and
    // the share must not wait for a fetch (below).
    async loadPicture(id, url) {
      let pixels = null, w = 0, h = 0;
      try {
        const file = await (await fetch(url)).blob();
        const bitmap = await createImageBitmap(file);
        w = bitmap.width;
        h = bitmap.height;
        pixels = pixelsOf(bitmap).data;
        bitmap.close();
        pictureFiles.set(url, file);
      } catch (e) {
        console.warn('qwel: the picture ' + url + ' cannot be loaded: ' + e.message);
      }
      qwelProgram.pictureArrived(id, w, h, pixels);
    },
    // Web Share with the picture where files can be shared, else the text
    // (its links included), else the clipboard and a toast; the game hears
    // the outcome once the promise settles. Called from the tap's own
    // handler, it asks the share sheet or the clipboard before anything is
    // awaited: a browser lets either only while the tap is fresh (WebKit
    // not even after one fetch). The picture is one the game loaded, or the
    // bytes it gave; one that never arrived leaves the text alone.
    share(id, subject, message, url, png) {
      let asked;
      try {
        const picture = png ? new Blob([png], { type: 'image/png' }) : pictureFiles.get(url);
        const file = picture && new File([picture], 'qwel.png', { type: 'image/png' });
        if (navigator.share) {
          const data = { title: subject, text: message };
          if (file && navigator.canShare && navigator.canShare({ files: [file] })) data.files = [file];
          asked = navigator.share(data).then(() => 'done');
        } else if (navigator.clipboard && navigator.clipboard.writeText) {
          asked = navigator.clipboard.writeText(message).then(() => {
            toast('Copied to the clipboard');
            return 'done';
          }, () => {
            toast('Sharing is not available here');
            return 'failed';
          });
        } else {
          toast('Sharing is not available here');
          asked = Promise.resolve('failed');
        }
      } catch (e) {
        asked = Promise.reject(e);
      }
      asked.catch((e) => (e && e.name === 'AbortError' ? 'cancelled' : 'failed')).then((outcome) => {
        console.log('qwel: share ' + outcome);
        qwelProgram.shareSettled(id);
      });
    },
    copy(text) {
      if (!(navigator.clipboard && navigator.clipboard.writeText)) return false;
      navigator.clipboard.writeText(text).catch(() => {});
      return true;
    },
  };

  function pageReady() {
    const firstFrameAt = performance.now();
    const l = el('loading');
    l.style.opacity = '0';
    setTimeout(() => { l.hidden = true; }, 260);
    window.qwel = {
      firstFrameAt,
      get origin() { return qwelProgram.origin(); },
      state: qwelProgram.state,
      now: qwelProgram.now,
      lines: () => lines.slice(),
      replay: qwelProgram.replay,
      playScript(text) {
        return new Promise((resolve, reject) => {
          lines.length = 0;  // the script's session starts afresh
          const why = qwelProgram.playScript(text);
          if (why) reject(new Error(why));
          else scriptWaiters.push({ resolve });
        });
      },
      audioState: () => (audioContext ? audioContext.state : 'none'),
      soundVolume: qwelProgram.soundVolume,
      storageRefused: qwelProgram.storageRefused,
      sounds: () => JSON.parse(JSON.stringify(soundsHere)),
      heapUsed: qwelProgram.heapUsed,
      card: qwelProgram.card,
    };
    if (params.has('replay')) {
      const a = document.createElement('a');
      a.id = 'replay';
      a.href = '#';
      a.textContent = 'Download replay';
      a.download = 'qwel-replay.txt';
      a.addEventListener('click', () => {
        a.href = URL.createObjectURL(new Blob([window.qwel.replay()], { type: 'text/plain' }));
      });
      document.body.appendChild(a);
    }
    document.body.dataset.qwel = 'running';
    loadSounds();
    registerWorker();
  }

  // The sounds come after the first frame: each is heard from its arrival
  // (a playing already under way goes on from where it stands). The music
  // is downloaded; the effects are rendered by the sound worker, off this
  // thread, and handed over as samples. What arrived and what failed, for
  // window.qwel.sounds().
  const downloadedSounds = ['musica'];
  const soundsHere = {arrived: {}, failed: [], expected: 0};
  function loadSounds() {
    soundsHere.expected = soundNames.length;
    for (const name of soundNames.filter((n) => downloadedSounds.includes(n))) {
      fetch('assets/sounds/' + name + '.ogg')
        .then((r) => {
          if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
          return r.arrayBuffer();
        })
        .then((bytes) => {
          qwelProgram.soundArrived(name, new Uint8Array(bytes));
          soundsHere.arrived[name] = {at: performance.now()};
        })
        .catch((e) => {
          soundsHere.failed.push(name);
          console.warn('qwel: the sound ' + name + ' cannot be loaded (' + e.message + '); it plays unheard');
        });
    }
    makeEffects(soundNames.filter((n) => !downloadedSounds.includes(n)));
  }

  // One warning however many effects fail: the rest still come.
  function makeEffects(names) {
    if (names.length === 0) return;
    let warned = false;
    const failed = (which, why) => {
      soundsHere.failed.push(...which);
      if (!warned) console.warn('qwel: the sound effects cannot be made (' + why + '); they play unheard');
      warned = true;
    };
    let worker;
    try {
      worker = new Worker('qwel-sounds.js');
    } catch (e) {
      failed(names, e.message);
      return;
    }
    const waiting = new Set(names);
    const over = (why) => {
      failed([...waiting], why);
      waiting.clear();
      worker.terminate();
    };
    worker.onerror = (e) => {
      e.preventDefault();
      over(e.message || 'the sound worker cannot run');
    };
    worker.onmessage = ({data}) => {
      if (data.type === 'sound' && waiting.delete(data.name)) {
        const began = performance.now();
        if (handSamples(data.name, data.samples, data.rate))
          soundsHere.arrived[data.name] = {at: performance.now(), frames: data.samples.length, rate: data.rate, ms: data.ms,
                                           pageMs: performance.now() - began};
        else
          failed([data.name], 'no room for its samples');
      } else if (data.type === 'failed' && data.name === undefined) {
        over(data.why);
      } else if (data.type === 'failed' && waiting.delete(data.name)) {
        failed([data.name], data.why);
      }
      if (data.type === 'done' || waiting.size === 0) worker.terminate();
    };
    // The module is fetched here, as every file of the game is (and counted
    // with them), and compiled by the worker.
    fetch('qwel-sounds.wasm')
      .then((r) => {
        if (!r.ok) throw new Error('qwel-sounds.wasm: ' + r.status + ' ' + r.statusText);
        return r.arrayBuffer();
      })
      .then((module) => worker.postMessage({names, module}, [module]))
      .catch((e) => over(e.message));
  }

  // The samples handed to the game (copied into its memory for the time of the call).
  function handSamples(name, samples, rate) {
    return qwelProgram.soundMade(name, samples, rate);
  }

  // ?script=: a script's address, else the script's own text.
  async function scriptText() {
    const s = params.get('script');
    if (s === null) return null;
    if (!/\s/.test(s)) {
      try {
        const r = await fetch(s);
        if (r.ok) return await r.text();
      } catch (e) {
      }
    }
    return s;
  }

  // Everything the first frame needs is asked for at once (the page's
  // head preloads the fixed files), the atlas first: it downloads and
  // decodes while the program compiles as it downloads and qwel.js runs,
  // and goes on while the program starts; main() waits for the data and
  // for the bands to be with the decoders.
  function load() {
    fetchAtlasAhead();
    // The compact forms of the scene and the font, which the program reads.
    const files = ['font.bin', 'sounds/lengths.json', 'scene.bin'];
    const program = compileProgram('qwel.wasm');
    const data = Promise.all(files.map((f) => fetchBytes('assets/' + f)));
    // The fetches first: the workers are made while they download (a band is
    // given to them once it is in).
    startDecoders();
    const script = scriptText();
    program.catch(() => {});  // reported when qwel.js asks for it
    window.Module = {
      canvas: el('canvas'),
      instantiateWasm(imports, receive) {
        program.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch((e) => fail('the program cannot be loaded (' + e.message + ')'));
        return {};
      },
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
      preRun: [() => {
        Module.addRunDependency('qwel-data');
        // The program starts once the atlas's bands are with the decoders: a
        // band still to be handed over then would wait for its start (one
        // long task) and be decoded after it.
        const given = atlasAhead && atlasAhead.atlas.then((a) => a.given, () => {});
        Promise.all([data, script, given]).then(([d, s]) => {
          soundNames = Object.keys(JSON.parse(new TextDecoder().decode(d[1])));
          window.qwelPage.options.script = s;
          FS.mkdirTree('/assets/sounds');
          files.forEach((f, i) => FS.writeFile('/assets/' + f, d[i]));
          Module.removeRunDependency('qwel-data');
        }).catch((e) => fail(e.message));
      }],
      onAbort: (what) => fail(String(what)),
    };
    const s = document.createElement('script');
    s.src = 'qwel.js';
    s.onerror = () => fail('qwel.js cannot be loaded');
    document.body.appendChild(s);
    makeContextEarly();
  }

  // The service worker caches the whole game for offline play: asked for
  // after the first frame, so its downloads never delay it.
  function registerWorker() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js').catch(() => {});  // none served: the page works without it
    // The worker keeps the atlas size class this screen fetched.
    navigator.serviceWorker.ready.then((registration) => {
      if (registration.active) registration.active.postMessage({ type: 'keep', urls: atlasFetched });
    });
  }
  load();
})();
