// The game in a phone browser: loading, touch, pouring, losing, a new game,
// the record kept across a reload or in memory when storage is refused,
// sound unlocked by the first lifted finger, the page hidden and shown,
// the lamp following the device's tilt, and a lost WebGL context.
'use strict';

const assert = require('node:assert/strict');
const {describe, test, before, after} = require('node:test');
const {serve} = require('./support/server');
const {withGame, PHONE, sleep} = require('./support/browser');
const {needs, engineName} = require('./support/engines');
const {FREE, SETTLE, consoleTexts, lastPour, expectPour, expectAimed, waitReady, pourToBand, completePotion, missPotion} = require('./support/play');
const art = require('./support/art');
const png = require('./support/png');
const web = require('./support/web_dir');
const sim = require('./support/sim');
const {parseLines} = sim;
const {scene, expectArt, meanDifference} = require('./support/checks');

// Keeps the page's WebGL context's loss extension at hand, and counts restores.
const CONTEXT = `window.__restored = 0;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const gl = getContext.apply(this, args);
    if (gl && !window.__lose && /webgl/.test(args[0])) {
      window.__lose = gl.getExtension('WEBGL_lose_context');
      this.addEventListener('webglcontextrestored', () => { ++window.__restored; });
    }
    return gl;
  };`;

// The game's pour lines (DOWN, UP) with their instants.
const timed = (lines) => parseLines(lines).filter((l) => l.kind === 'console' && (l.text === 'DOWN' || l.text === 'UP'));

let server;
before(async () => { server = await serve(web.dir()); });
after(async () => { if (server) await server.stop(); });

describe('the page', () => {
  test('loads behind its loading screen and draws a first frame on a phone-sized canvas', async () => {
    await withGame(server.url, {}, async (game) => {
      const page = await game.eval(`(() => { const c = document.getElementById('canvas');
        const r = c.getBoundingClientRect(), l = document.getElementById('loading');
        return {first: qwel.firstFrameAt, w: c.width, h: c.height, cssW: r.width, cssH: r.height,
                loadingShown: !!l && getComputedStyle(l).display !== 'none' && getComputedStyle(l).visibility !== 'hidden'
                              && l.style.opacity !== '0' && l.getBoundingClientRect().height > 0,
                touchAction: getComputedStyle(c).touchAction, dpr: devicePixelRatio}; })()`);
      assert.ok(page.first > 0, 'qwel.firstFrameAt should be the first frame\'s instant');
      assert.equal(page.dpr, 2);
      // Drawn at the screen's own density, filling the page.
      assert.deepEqual([page.cssW, page.cssH], [360, 640]);
      assert.deepEqual([page.w, page.h], [720, 1280]);
      assert.equal(page.loadingShown, false, 'the loading screen should be gone once the game draws');
      assert.equal(page.touchAction, 'none');
      const lines = await game.lines();
      assert.equal(lines[0], '0 console: nuovo', 'the game\'s console lines should start with its first game');
    });
  });

  // One definition of the context's attributes serves the page, which makes
  // the context early, and the program, which takes it over; what the
  // browser granted is read back from the context the game draws into.
  test('draws into a WebGL context with the attributes the page and the program share', async () => {
    await withGame(server.url, {}, async (game) => {
      const [asked, granted] = await game.eval(`[qwelProgram.webgl,
        document.getElementById('canvas').getContext('webgl').getContextAttributes()]`);
      const reported = Object.keys(asked).filter((key) => key in granted);
      assert.ok(reported.length >= 6, `the browser reports the attributes: ${JSON.stringify(granted)}`);
      for (const key of reported) assert.equal(granted[key], asked[key], `the context's ${key}`);
    });
  });

  // What the page asked the program for and what the GPU was told, in order:
  // the atlas class the program asked for, the first frame, the mipmaps.
  const ORDER = `window.__order = [];
    let page;
    Object.defineProperty(window, 'qwelPage', {configurable: true, get() { return page; }, set(v) {
      page = v;
      const loadAtlas = v.loadAtlas, firstFrame = v.firstFrame;
      v.loadAtlas = function (file) { __order.push('atlas ' + file); return loadAtlas.apply(this, arguments); };
      v.firstFrame = function () { __order.push('first frame'); return firstFrame.apply(this, arguments); };
    }});
    const generateMipmap = WebGLRenderingContext.prototype.generateMipmap;
    WebGLRenderingContext.prototype.generateMipmap = function () { __order.push('mipmaps'); return generateMipmap.apply(this, arguments); };`;

  test('fetches the atlas pictures of the class the program asks for, once, on phones and a tablet', async () => {
    for (const screen of [PHONE, {width: 390, height: 844, scale: 3}, {width: 768, height: 1024, scale: 1}]) {
      await withGame(server.url, {screen, initScripts: [ORDER]}, async (game) => {
        const [order, pictures] = await game.eval(`[__order, performance.getEntriesByType('resource')
          .map((e) => new URL(e.name).pathname).filter((p) => /^\\/assets\\/atlas-.*\\.webp$/.test(p))]`);
        const asked = order.find((o) => o.startsWith('atlas '));
        const where = `at ${screen.width} x ${screen.height}`;
        assert.ok(asked, `the program should ask for an atlas ${where}`);
        const stem = '/assets/' + asked.slice(6).replace(/\.tex$/, '');
        assert.ok(pictures.length > 0 && pictures.every((p) => p.startsWith(stem + '.0.')),
                  `the page should fetch level 0 of the asked-for class only ${where}: ${pictures.join(' ')}`);
        assert.equal(new Set(pictures).size, pictures.length, `each picture once ${where}: ${pictures.join(' ')}`);
      });
    }
  });

  test('draws its first frame from the atlas\'s largest level, then has the GPU make the smaller ones', async () => {
    await withGame(server.url, {initScripts: [ORDER]}, async (game) => {
      await game.waitFor('__order.includes("mipmaps")', {what: 'the atlas\'s mipmaps'});
      await sleep(300);
      const order = (await game.eval('__order')).filter((o) => !o.startsWith('atlas '));
      assert.deepEqual(order, ['first frame', 'mipmaps'], 'the mipmaps come once, after the first frame');
    });
  });

  // Where no worker can run, the atlas's bands are decoded on the page's
  // own thread: the game still starts with its art.
  const NO_WORKER = [
    ['no workers at all', 'delete window.Worker;'],
    ['a worker that cannot start', `window.Worker = class extends EventTarget {
       constructor() { super(); setTimeout(() => { if (this.onerror) this.onerror(new Event('error')); }, 0); }
       postMessage() {}
       terminate() {}
     };`],
  ];
  for (const [name, script] of NO_WORKER) {
    test(`with ${name} the atlas is decoded on the page's thread and the first frame shows the art`, async () => {
      await withGame(server.url, {initScripts: [script]}, async (game) => {
        const s = await waitReady(game);
        const shot = art.frame(png.decode(await game.shot()));
        expectArt(shot, s, 'pozione.livello1', {minimum: 5});
      });
    });
  }

  // A GL that refuses a picture as it is uploaded, with a real GL error:
  // the call is made with a row offset past the texture's edge, so nothing
  // is uploaded and the GL says INVALID_VALUE, as WebKitGTK's GL does for
  // every picture a worker decoded.
  const refusing = (which) => `const texSubImage2D = WebGLRenderingContext.prototype.texSubImage2D;
    WebGLRenderingContext.prototype.texSubImage2D = function (...a) {
      if (${which}) a[3] = -1;
      return texSubImage2D.apply(this, a);
    };`;
  const STILL = '?script=' + encodeURIComponent('wait 500\n');  // seed 1: the same glass in every page
  const glassOf = (s) => ({x: s.elements.pozione.x - 150, y: s.elements.pozione.y - 420, w: 300, h: 420});

  test('with the workers\' pictures refused by the GPU, the art is decoded on the page\'s thread and draws the same frame', async () => {
    let drawn;
    await withGame(server.url, {query: STILL}, async (game) => {
      const state = await waitReady(game);
      drawn = {state, shot: art.frame(png.decode(await game.shot()))};
    });
    await withGame(server.url, {query: STILL, initScripts: [refusing('a[6] instanceof ImageBitmap')]}, async (game) => {
      const s = await waitReady(game);
      const shot = art.frame(png.decode(await game.shot()));
      expectArt(shot, s, 'pozione.livello1', {minimum: 5});
      assert.equal(s.kind, drawn.state.kind);
      // The translucent glass shows its colours premultiplied as the workers'
      // are (not premultiplied, it is some 125/255 off). Firefox's 2D canvas
      // and upload round the pixels down, by at most 4/255: 1.3/255 on the
      // glass's mean, where Chromium's is 0.6.
      const differs = meanDifference(shot, drawn.shot, glassOf(s)), bound = engineName() === 'firefox' ? 2 : 1;
      assert.ok(differs < bound, `the glass differs from the workers' frame by ${differs.toFixed(2)}/255 on average`);
      const said = game.messages.filter((m) => /refused the art atlas's level 0: .*; decoding the art again on the page's thread/.test(m));
      assert.equal(said.length, 1, game.messages.join('\n'));
    });
  });

  test('with every upload of the art refused, the page says the game cannot run and why', async () => {
    await withGame(server.url, {wait: false, initScripts: [refusing('true')]}, async (game) => {
      await game.waitFor('document.getElementById("loading").classList.contains("failed")', {what: 'the failed state'});
      assert.ok(await game.visible('#loading'));
      assert.match(await game.text('#loading'), /cannot run here: the art cannot be drawn \(the GPU refused the art atlas's level 0: GL error 0x0501, invalid value\)/);
      assert.notEqual(await game.eval('document.body.dataset.qwel'), 'running');
    });
  });

  test('on a slow network the loading screen shows the download\'s progress until the first frame',
       needs('throttle', 'its driver emulates no network'), async () => {
    await withGame(server.url, {wait: false, beforeLoad: async (game) => {
      await game.tab.cdp.send('Network.enable');
      await game.tab.cdp.send('Network.emulateNetworkConditions',
        {offline: false, latency: 40, downloadThroughput: 400 * 1024, uploadThroughput: 100 * 1024});
    }}, async (game) => {
      const seen = [];
      for (const end = Date.now() + 60000; ;) {
        if (Date.now() > end) throw new Error(`no first frame in 60 s\n${game.diagnostics()}`);
        const p = await game.eval(`(() => { const l = document.getElementById('loading');
          const fill = l && l.querySelector('.fill');
          return {running: document.body && document.body.dataset.qwel === 'running',
                  shown: !!l && !l.hidden && getComputedStyle(l).display !== 'none',
                  fill: fill ? parseFloat(fill.style.width) : null}; })()`).catch(() => null);
        if (p && p.running) break;
        if (p && p.shown && p.fill !== null) seen.push(p.fill);
        await sleep(50);
      }
      const between = seen.filter((f) => f > 0 && f < 100);
      assert.ok(between.length >= 2, `the bar should fill by steps while loading: ${seen.join(' ')}`);
      assert.deepEqual(seen, [...seen].sort((a, b) => a - b), 'the bar never goes back');
    });
  });

  // WebKit's driver delivers a touch as the mouse: the touch path is
  // tested in the engines whose drivers make touches.
  test('is a phone page: one finger pours, a double tap zooms nothing and the page never scrolls',
       needs('multiTouch', 'its driver gives the mouse, not touches'), async () => {
    await withGame(server.url, {}, async (game) => {
      await waitReady(game);
      // A second finger while the first is down pours nothing of its own:
      // one DOWN and one UP, at the first finger's instants.
      const p1 = await game.screenPoint(FREE), p2 = await game.screenPoint({x: 200, y: 700});
      if (game.has.stamps) {
        // Five touches to send: stamped further ahead.
        const at = await game.ahead(2500);
        const send = async (type, t, points) => game.tab.touch(type, points, await game.stamp(t));
        await send('touchStart', at, [{...p1, id: 1}]);
        await send('touchStart', at + 30, [{...p1, id: 1}, {...p2, id: 2}]);
        await send('touchEnd', at + 60, [{...p2, id: 2}]);  // the second finger lifts (the protocol names the lifted)
        await send('touchStart', at + 90, [{...p1, id: 1}, {...p2, id: 2}]);  // and comes down again
        await send('touchEnd', at + 120, []);  // both lift
        await game.waitCount('UP', 1);
        await expectPour(game, at, 120);
      } else {
        const move = (p) => ({type: 'pointerMove', x: Math.round(p.x), y: Math.round(p.y), origin: 'viewport'});
        const down = {type: 'pointerDown', button: 0}, up = {type: 'pointerUp', button: 0};
        const wait = {type: 'pause', duration: 30}, idle = {type: 'pause', duration: 0};
        await game.tab.touches([
          [move(p1), down, wait, idle, idle, wait, idle, wait, idle, wait, idle, up],
          [idle, idle, wait, move(p2), down, wait, up, wait, down, wait, up, idle],
        ]);
        await game.waitCount('UP', 1);
        // The first finger's down and lift, the first and last touches.
        const [touches, origin] = await game.eval('[__touches, qwel.origin]');
        const pour = await lastPour(game);
        assert.equal(pour.down, touches[0].stamp - origin);
        assert.equal(pour.up, touches.at(-1).stamp - origin);
      }
      const pours = timed(await game.lines());
      assert.deepEqual(pours.map((l) => l.text), ['DOWN', 'UP'], JSON.stringify(pours));

      // A double tap and a drag on the canvas leave the page as it was.
      for (let i = 0; i < 2; ++i) {
        await game.tab.down(180, 300);
        await game.tab.up();
      }
      await sleep(400);
      const view = await game.eval('({scale: visualViewport.scale, x: scrollX, y: scrollY})');
      assert.deepEqual(view, {scale: 1, x: 0, y: 0});
    });
  });

  // Each touch is run at its own timeStamp, to the microsecond, however
  // late it reached the page; an incoming call or a system gesture cancels
  // the touch, and the finger is lifted at the cancel's own instant.
  const STAMPS = `window.__stamps = [];
    for (const type of ['touchstart', 'touchend', 'touchcancel'])
      window.addEventListener(type, (e) => __stamps.push(e.timeStamp), true);`;
  // (A touch as the mouse, in WebKit: the mouse's path is what its runs
  // of the other tests take.)
  for (const lift of ['touchEnd', 'touchCancel']) {
    const options = lift === 'touchCancel' ? needs('touchCancel', 'its driver cannot cancel a touch')
      : needs('touch', 'its driver gives the mouse, not touches');
    test(`a touchStart and a ${lift} pour from the one's timeStamp to the other's`, options, async () => {
      await withGame(server.url, {initScripts: [STAMPS]}, async (game) => {
        await waitReady(game);
        const at = await game.ahead();
        if (lift === 'touchEnd') {
          await game.tap(at, 73.25, FREE);
        } else {
          await game.touch('touchStart', at, FREE);
          await game.touch(lift, at + 73.25, FREE);
        }
        await game.waitCount('UP', 1);
        const pours = timed(await game.lines());
        assert.deepEqual(pours.map((l) => l.text), ['DOWN', 'UP']);
        const [stamps, origin] = await game.eval('[__stamps, qwel.origin]');
        assert.equal(stamps.length, 2);
        for (let i = 0; i < 2; ++i)
          assert.ok(Math.abs(pours[i].t - (stamps[i] - origin)) <= 0.001,
                    `${pours[i].text} at ${pours[i].t}, its event stamped ${stamps[i] - origin}`);
        if (game.has.stamps) await expectPour(game, at, 73.25);
      });
    });
  }

  test('a phone held sideways is asked to turn upright, and held upright is not',
       needs('coarsePointer', 'WebKitGTK\'s pointer is a desktop\'s (pointer: fine), which nothing lets a test change'), async () => {
    for (const [screen, shown] of [[{width: 844, height: 390, scale: 3}, true], [{width: 390, height: 844, scale: 3}, false]]) {
      await withGame(server.url, {screen}, async (game) => {
        assert.equal(await game.visible('#upright'), shown, `at ${screen.width} x ${screen.height}`);
      });
    }
  });
});

describe('a game', () => {
  test('a held finger released inside each band completes a potion; a miss ends the game; NEW GAME starts the next', async () => {
    await withGame(server.url, {}, async (game) => {
      const won = await completePotion(game);
      assert.equal(won.punteggio, 1);
      assert.equal(won.record, 1);
      let texts = consoleTexts(await game.lines());
      assert.ok(texts.filter((t) => t === 'OK').length >= 2, texts.join(' '));

      const over = await missPotion(game);
      assert.equal(over.perso, true);
      assert.equal(over.punteggio, 1);
      texts = consoleTexts(await game.lines());
      assert.equal(texts.at(-1), 'perso');

      // NEW GAME, where the button stands.
      const at = await game.ahead();
      await game.tap(at, 40, art.centreOf(scene(), over, 'cmdNuovo'));
      await game.waitClock(at + 40 + SETTLE);
      const next = await waitReady(game);
      assert.equal(next.punteggio, 0);
      assert.equal(next.record, 1);
      assert.deepEqual(next.labels.txtRecord, ['1', '1']);
      assert.deepEqual(next.labels.txtPunteggio, ['0', '0']);
      texts = consoleTexts(await game.lines());
      assert.equal(texts.at(-1), 'nuovo');
    });
  });

  test('the record survives a reload of the page, and the page asks for storage that lasts', async () => {
    const persistAsked = `window.__persistAsked = 0;
      if (window.StorageManager) StorageManager.prototype.persist = async () => { ++window.__persistAsked; return true; };`;
    await withGame(server.url, {initScripts: [persistAsked]}, async (game) => {
      // (WebKitGTK's MiniBrowser has no navigator.storage to ask.)
      if (await game.eval('!!window.StorageManager'))
        assert.ok(await game.eval('window.__persistAsked') >= 1, 'navigator.storage.persist() should be asked');
      await completePotion(game);
      await missPotion(game);
      const keys = await game.eval('Object.keys(localStorage)');
      assert.ok(keys.some((k) => k.startsWith('qwel.kvd')), `the record's store entry: ${keys}`);
      await game.reload();
      await game.waitRunning();
      const s = await game.state();
      assert.equal(s.record, 1);
      assert.equal(s.punteggio, 0);
      assert.equal(await game.eval('qwel.storageRefused()'), false);
  });
  });

  // Private modes refuse storage in two ways: no storage object at all, or
  // one that takes nothing.
  const refusals = [
    ['storage denied', `Object.defineProperty(window, 'localStorage', {configurable: true,
       get() { throw new DOMException('The operation is insecure.', 'SecurityError'); }});`],
    ['a quota of zero', `Storage.prototype.setItem = function () {
       throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };`],
  ];
  for (const [name, script] of refusals) {
    test(`with ${name} the game still plays, keeps its record in memory and says so once`, async () => {
      await withGame(server.url, {initScripts: [script]}, async (game) => {
        assert.equal(await game.eval('qwel.storageRefused()'), true);
        assert.ok(await game.visible('#notice'), 'the page should say that the record is not kept');
        assert.notEqual((await game.text('#notice')).trim(), '');
        const s = await completePotion(game);
        assert.equal(s.record, 1);
        assert.equal(await game.eval('document.querySelectorAll("#notice").length'), 1);
            });
    });
  }
});

describe('the platform', () => {
  // WebKit's driver gives the mouse: its press and click are the next test's.
  test('sound stays suspended through the first touchstart and runs after its touchend',
       needs('touch', 'its driver gives the mouse, not touches'), async () => {
    await withGame(server.url, {}, async (game) => {
      // The AudioContext is made the frame after the first: suspended from the start.
      await game.waitFor('qwel.audioState() !== "none"', {timeout: 5000, what: 'the sound opened'});
      assert.equal(await game.eval('qwel.audioState()'), 'suspended');
      const at = await game.ahead();
      if (game.has.stamps) {
        await game.touch('touchStart', at, FREE);
        await game.waitClock(at + SETTLE);
      } else {
        const p = await game.screenPoint(FREE);
        await game.tab.down(p.x, p.y);
        await sleep(SETTLE);
      }
      assert.equal(await game.eval('qwel.audioState()'), 'suspended', 'a touchstart may not unlock sound');
      if (game.has.stamps) await game.touch('touchEnd', at + SETTLE + 50, FREE);
      else await game.tab.up();
      await game.waitFor('qwel.audioState() === "running"', {timeout: 5000, what: 'sound running after the touchend'});
  });
  });

  // Chromium counts a mouse press as a gesture: only the page's own
  // handler, at the click, may resume the sound.
  test('sound stays suspended while the mouse button is held and runs after its click', async () => {
    await withGame(server.url, {screen: {width: 400, height: 700, scale: 1}, touch: false}, async (game) => {
      await game.waitFor('qwel.audioState() !== "none"', {timeout: 5000, what: 'the sound opened'});
      const {x, y} = await game.screenPoint(FREE);
      await game.tab.down(x, y, {mouse: true});
      await sleep(SETTLE);
      assert.equal(await game.eval('navigator.userActivation.hasBeenActive'), true, 'the press is a gesture');
      assert.equal(await game.eval('qwel.audioState()'), 'suspended', 'a press may not unlock sound');
      await game.tab.up({mouse: true});
      await game.waitFor('qwel.audioState() === "running"', {timeout: 5000, what: 'sound running after the click'});
    });
  });

  test('the page hidden and shown again turns the sound off and on', async () => {
    await withGame(server.url, {query: '?trace'}, async (game) => {
      const setHidden = (hidden) => game.eval(`(() => {
        Object.defineProperty(document, 'hidden', {configurable: true, get: () => ${hidden}});
        Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => '${hidden ? 'hidden' : 'visible'}'});
        document.dispatchEvent(new Event('visibilitychange'));
      })()`);
      const volumeCalls = async () => (await game.lines()).filter((l) => / call: sound\.volume /.test(l));
      const before = (await volumeCalls()).length;
      await setHidden(true);
      await game.waitFor('qwel.soundVolume() === 0', {timeout: 5000, what: 'the volume at 0'});
      await setHidden(false);
      await game.waitFor('qwel.soundVolume() === 1', {timeout: 5000, what: 'the volume back at 1'});
      const calls = (await volumeCalls()).slice(before).map((l) => l.replace(/^\S+ /, ''));
      assert.deepEqual(calls, ['call: sound.volume 0', 'call: sound.volume 1']);
  });
  });

  // The motion sensors, overridden from before the page starts listening
  // (Chromium sends devicemotion only with all three read).
  const g = 9.80665;
  const SENSORS = {beforeLoad: async (game) => {
    if (!game.tab.cdp) return;
    for (const type of ['accelerometer', 'linear-acceleration', 'gyroscope']) {
      await game.tab.cdp.send('Emulation.setSensorOverrideEnabled', {enabled: true, type});
      await game.tab.cdp.send('Emulation.setSensorOverrideReadings',
                          {type, reading: {xyz: {x: 0, y: type === 'accelerometer' ? g : 0, z: 0}}});
    }
  }};
  // Held upright and turned about the axis through the screen, the
  // accelerometer reads the reaction to gravity: tilted right (the right
  // edge down) its x axis reads minus g times the sine of the angle.
  // Chromium reports it to 0.1 m/s^2, so the readings are on that grid.
  const holdPhone = (game, x) => game.tab.cdp.send('Emulation.setSensorOverrideReadings',
    {type: 'accelerometer', reading: {xyz: {x, y: Math.sqrt(g * g - x * x), z: 0}}});
  const lampAt = (game, x, what) => {
    const rotation = -x / g * 30;  // 1 g turns the lamp 30 degrees
    return game.waitState((t) => Math.abs(t.elements.luce.rotation - rotation) < 0.001,
                          {timeout: 5000, what: `the lamp at ${rotation.toFixed(3)} degrees (${what})`});
  };

  test('the device tilted right sways the lamp as the right arrow key does, and left the other way',
       needs('sensors', 'its driver emulates no sensor'), async () => {
    await withGame(server.url, SENSORS, async (game) => {
      // Right by 30 degrees, left by 30, upright.
      for (const [x, side] of [[-4.9, 'right'], [4.9, 'left'], [0, 'upright']]) {
        await holdPhone(game, x);
        await lampAt(game, x, `tilted ${side}`);
      }
    });
  });

  // The game ignores a reading while the lamp swings: the page passes the
  // sensor's readings on (20 a second) so that the turn is heard after it.
  test('a turn of the device while the lamp still swings is followed once it stops',
       needs('sensors', 'its driver emulates no sensor'), async () => {
    await withGame(server.url, SENSORS, async (game) => {
      await holdPhone(game, -4.9);
      await lampAt(game, -4.9, 'tilted right');
      await holdPhone(game, 4.9);
      await sleep(150);  // the lamp is swinging left over 0.3 s
      await holdPhone(game, -4.9);
      await lampAt(game, -4.9, 'tilted right again since');
    });
  });

  test('a WebGL context lost, still or while pouring, comes back with the same picture and the pour judged', async () => {
    await withGame(server.url, {initScripts: [CONTEXT]}, async (game) => {
      let s = await waitReady(game);
      s = await pourToBand(game, s, 1);
      assert.equal(s.state, 'between');
      // Between presses the glass, its liquid and its bands stand still.
      await sleep(800);
      const before = art.frame(png.decode(await game.shot()));
      const still = await game.state();
      await game.eval('__lose.loseContext()');
      await sleep(150);
      await game.eval('__lose.restoreContext()');
      await game.waitFor('__restored === 1', {timeout: 10000, what: 'the context restored'});
      await sleep(800);
      const after = art.frame(png.decode(await game.shot()));
      // The lower half of the liquid stands still between potions; at its
      // surface the met band's glow fades, and above it the doctor changes
      // flasks on his own time.
      const p = still.elements.pozione;
      const glass = {x: p.x - 150, y: p.y - 420, w: 300, h: 420};
      const liquid = {x: p.x - 100, y: p.y - still.level / 2, w: 200, h: still.level / 2 - 8};
      assert.ok(liquid.h >= 10, `a potion's first band should leave liquid to compare: level ${still.level}`);
      const differs = meanDifference(before, after, liquid);
      assert.ok(differs < 1, `the liquid after the context came back differs by ${differs.toFixed(2)}/255 on average`);
      expectArt(after, await game.state(), 'pozione.livello2', {minimum: 5});

      // Lost again while the finger is down, and back before it lifts: the
      // pour is run and judged at its own instants.
      const curve = sim.fillCurve(s.kind), b = s.elements['pozione.livello2'];
      const hold = curve.timeFor(b.y + b.height / 2) - curve.timeFor(s.level);
      const at = await game.ahead();
      await game.tap(at, hold, FREE, {whileDown: async () => {
        await game.eval('__lose.loseContext()');
        await sleep(100);
        await game.eval('__lose.restoreContext()');
      }});
      await game.waitCount('UP', 2);
      expectAimed(game, await expectPour(game, at, hold), curve, b, curve.timeFor(s.level));
      assert.equal(consoleTexts(await game.lines()).filter((t) => t === 'OK').length, 2, 'the second band should be met');
      await game.waitFor('__restored === 2', {timeout: 10000, what: 'the context restored again'});
      // Frames go on: the glass's liquid stands higher than before.
      await sleep(800);
      const later = art.frame(png.decode(await game.shot()));
      assert.ok(meanDifference(after, later, glass) > 1, 'the frame should show the higher level');
    });
  });
});
