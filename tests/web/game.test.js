// The game in a phone browser: loading, touch, pouring, losing, a new game,
// the record kept across a reload or in memory when storage is refused,
// sound unlocked by the first lifted finger, the page hidden and shown,
// the lamp following the device's tilt, and a lost WebGL context.
'use strict';

const assert = require('node:assert/strict');
const {describe, test, before, after} = require('node:test');
const {serve} = require('./support/server');
const {withGame, PHONE, sleep} = require('./support/browser');
const {FREE, SETTLE, consoleTexts, waitReady, completePotion, missPotion} = require('./support/play');
const art = require('./support/art');
const png = require('./support/png');
const web = require('./support/web_dir');
const sim = require('./support/sim');
const {parseLines} = sim;
const {scene, expectLiquid} = require('./support/checks');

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
                              && l.getBoundingClientRect().height > 0,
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

  test('on a slow network the loading screen shows the download\'s progress until the first frame', async () => {
    await withGame(server.url, {wait: false, beforeLoad: async (game) => {
      await game.cdp.send('Network.enable');
      await game.cdp.send('Network.emulateNetworkConditions',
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

  test('is a phone page: one finger pours, a double tap zooms nothing and the page never scrolls', async () => {
    await withGame(server.url, {}, async (game) => {
      await waitReady(game);
      // A second finger while the first is down pours nothing of its own:
      // one DOWN and one UP, at the first finger's instants.
      const at = await game.ahead();
      const p1 = await game.screenPoint(FREE), p2 = await game.screenPoint({x: 200, y: 700});
      const send = async (type, t, points) =>
        game.cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points, timestamp: await game.stamp(t)});
      await send('touchStart', at, [p1]);
      await send('touchStart', at + 30, [p1, p2]);
      await send('touchEnd', at + 60, [p1]);        // the second finger lifts
      await send('touchStart', at + 90, [p1, p2]);  // and comes down again
      await send('touchEnd', at + 120, []);         // both lift
      await game.waitCount('UP', 1);
      const pours = timed(await game.lines());
      assert.deepEqual(pours.map((l) => l.text), ['DOWN', 'UP'], JSON.stringify(pours));
      assert.ok(Math.abs(pours[1].t - pours[0].t - 120) < 0.002, `held ${pours[1].t - pours[0].t} ms, not 120`);

      // A double tap and a drag on the canvas leave the page as it was.
      await game.page.touchscreen.tap(180, 300);
      await game.page.touchscreen.tap(180, 300);
      await sleep(400);
      const view = await game.eval('({scale: visualViewport.scale, x: scrollX, y: scrollY})');
      assert.deepEqual(view, {scale: 1, x: 0, y: 0});
    });
  });

  // An incoming call or a system gesture cancels the touch: the finger is
  // lifted at the cancel's own instant, as at a touchend.
  for (const lift of ['touchEnd', 'touchCancel']) {
    test(`a ${lift} releases the finger at its own instant`, async () => {
      await withGame(server.url, {}, async (game) => {
        await waitReady(game);
        const at = await game.ahead();
        await game.touch('touchStart', at, FREE);
        await game.touch(lift, at + 73.5, FREE);
        await game.waitCount('UP', 1);
        const pours = timed(await game.lines());
        assert.deepEqual(pours.map((l) => l.text), ['DOWN', 'UP']);
        assert.ok(Math.abs(pours[1].t - pours[0].t - 73.5) < 0.002, `held ${pours[1].t - pours[0].t} ms, not 73.5`);
      });
    });
  }

  test('a phone held sideways is asked to turn upright, and held upright is not', async () => {
    for (const [viewport, shown] of [[{width: 844, height: 390}, true], [{width: 390, height: 844}, false]]) {
      await withGame(server.url, {context: {...PHONE, viewport, deviceScaleFactor: 3}}, async (game) => {
        assert.equal(await game.page.locator('#upright').isVisible(), shown, `at ${viewport.width} x ${viewport.height}`);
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
      if (navigator.storage) navigator.storage.persist = async () => { ++window.__persistAsked; return true; };`;
    await withGame(server.url, {initScripts: [persistAsked]}, async (game) => {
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
        const notice = game.page.locator('#notice');
        assert.ok(await notice.isVisible(), 'the page should say that the record is not kept');
        assert.notEqual((await notice.innerText()).trim(), '');
        const s = await completePotion(game);
        assert.equal(s.record, 1);
        assert.equal(await game.page.locator('#notice').count(), 1);
            });
    });
  }
});

describe('the platform', () => {
  test('sound stays suspended through the first touchstart and runs after its touchend', async () => {
    await withGame(server.url, {}, async (game) => {
      assert.equal(await game.eval('qwel.audioState()'), 'suspended');
      const at = await game.ahead();
      await game.touch('touchStart', at, FREE);
      await game.waitClock(at + SETTLE);
      assert.equal(await game.eval('qwel.audioState()'), 'suspended', 'a touchstart may not unlock sound');
      await game.touch('touchEnd', at + SETTLE + 50, FREE);
      await game.waitFor('qwel.audioState() === "running"', {timeout: 5000, what: 'sound running after the touchend'});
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

  test('the device tilted right sways the lamp as the right arrow key does, and left the other way', async () => {
    await withGame(server.url, {}, async (game) => {
      for (const type of ['accelerometer', 'linear-acceleration', 'gyroscope'])
        await game.cdp.send('Emulation.setSensorOverrideEnabled', {enabled: true, type});
      const g = 9.80665;
      // Held upright and turned 30 degrees about the axis through the screen:
      // the accelerometer reads the reaction to gravity, so tilted right
      // (the right edge down) its x axis reads -g sin 30.
      for (const [side, x, rotation] of [['right', -g / 2, 15], ['left', g / 2, -15], ['upright', 0, 0]]) {
        await game.cdp.send('Emulation.setSensorOverrideReadings',
          {type: 'accelerometer', reading: {xyz: {x, y: g * Math.cos(Math.PI / 6), z: 0}}});
        await game.waitState((t) => Math.abs(t.elements.luce.rotation - rotation) < 0.05,
                             {timeout: 5000, what: `the lamp at ${rotation} degrees (tilted ${side})`});
      }
  });
  });

  test('a WebGL context lost while pouring comes back with the glass and its liquid drawn right', async () => {
    await withGame(server.url, {}, async (game) => {
      let s = await waitReady(game);
      const curve = sim.fillCurve(s.kind);
      const band = s.elements['pozione.livello1'];
      const hold = curve.timeFor(band.y + band.height / 2);
      await game.eval(`(() => { const c = document.getElementById('canvas');
        const gl = c.getContext('webgl2') || c.getContext('webgl');
        window.__lose = gl.getExtension('WEBGL_lose_context');
        window.__restored = 0;
        c.addEventListener('webglcontextrestored', () => { ++window.__restored; }); })()`);
      const at = await game.ahead();
      await game.tap(at, hold, FREE);
      await game.waitClock(at + 10);
      await game.eval('__lose.loseContext()');
      await sleep(150);
      await game.eval('__lose.restoreContext()');
      await game.waitFor('__restored === 1', {timeout: 10000, what: 'the context restored'});
      await game.waitCount('UP', 1);
      s = await game.waitState((t) => t.state === 'between' || t.state === 'arriving', {what: 'the band met'});
      assert.ok(consoleTexts(await game.lines()).includes('OK'));
      if (s.state === 'between') {
        // Everything stands still between presses: the frame is the state's.
        await sleep(800);
        s = await game.state();
        const shot = art.frame(png.decode(await game.shot()));
        expectLiquid(shot, s);
      }
    });
  });
});
