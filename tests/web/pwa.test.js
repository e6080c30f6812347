// The installed game: its manifest and icons, the service worker that
// plays it offline and takes a new build when one is served, and the share
// sheet handed the score and the picture.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {describe, test, before, after} = require('node:test');
const {serve} = require('./support/server');
const {withGame, sleep} = require('./support/browser');
const {needs} = require('./support/engines');
const {SETTLE, missPotion} = require('./support/play');
const {runSim, statesOf} = require('./support/sim');
const {scene, expectCloseToDrawn} = require('./support/checks');
const art = require('./support/art');
const png = require('./support/png');
const web = require('./support/web_dir');

let server;
before(async () => { server = await serve(web.dir()); });
after(async () => { if (server) await server.stop(); });

// The worker's cache: the build's own, holding every file it serves.
const WORKER_READY = `navigator.serviceWorker.ready.then(async (r) => {
  const names = await caches.keys();
  return {active: !!r.active, controlled: !!navigator.serviceWorker.controller, names};
})`;

describe('installing', () => {
  test('the manifest names the game, portrait and standalone, with its 192 and 512 pixel icons', async () => {
    await withGame(server.url, {}, async (game) => {
      const href = await game.eval('document.querySelector(\'link[rel="manifest"]\').href');
      const manifest = await (await fetch(href)).json();
      assert.equal(manifest.name, 'QWEL');
      assert.equal(manifest.display, 'standalone');
      assert.equal(manifest.orientation, 'portrait');
      for (const key of ['theme_color', 'background_color']) assert.match(manifest[key], /^#[0-9a-f]{6}$/);
      const sizes = [];
      for (const icon of manifest.icons) {
        const body = Buffer.from(await (await fetch(new URL(icon.src, href))).arrayBuffer());
        const image = png.decode(body);
        assert.equal(icon.sizes, `${image.width}x${image.height}`);
        sizes.push(image.width);
        // Drawn edge to edge (a launcher's mask may cut any corner), and
        // not one flat colour.
        const corner = image.rgba.subarray(0, 4);
        assert.equal(corner[3], 255, `${icon.src}: the background should fill the square`);
        const middle = ((image.height / 2) * image.width + image.width / 2) * 4;
        assert.notDeepEqual([...image.rgba.subarray(middle, middle + 3)], [...corner.subarray(0, 3)]);
        expectCloseToDrawn(image, png.decode(fs.readFileSync(path.join(web.iconDir(), icon.src))), icon.src);
      }
      assert.deepEqual(sizes.sort((a, b) => a - b), [192, 512]);
  });
  });

  test('the page\'s favicon holds the game\'s face at 16, 32 and 48 pixels', async () => {
    await withGame(server.url, {}, async (game) => {
      const href = await game.eval('document.querySelector(\'link[rel="icon"]\').href');
      assert.equal(new URL(href).pathname, '/favicon.ico');
      const response = await fetch(href);
      assert.equal(response.status, 200);
      const ico = Buffer.from(await response.arrayBuffer());
      // An icon directory: reserved 0, type 1, then one 16-byte entry per picture.
      assert.deepEqual([ico.readUInt16LE(0), ico.readUInt16LE(2)], [0, 1]);
      const sizes = [];
      for (let i = 0; i < ico.readUInt16LE(4); ++i) {
        const entry = 6 + 16 * i, size = ico.readUInt32LE(entry + 8), offset = ico.readUInt32LE(entry + 12);
        const image = png.decode(ico.subarray(offset, offset + size));
        assert.deepEqual([image.width, image.height], [ico[entry], ico[entry + 1]]);
        sizes.push(image.width);
        expectCloseToDrawn(image, png.decode(fs.readFileSync(path.join(web.iconDir(), `favicon-${image.width}.png`))),
                           `the favicon's ${image.width} px picture`);
      }
      assert.deepEqual(sizes.sort((a, b) => a - b), [16, 32, 48]);
    });
  });
});

describe('offline', () => {
  test('once loaded, the game reloads and plays from the service worker with the server gone', async () => {
    const own = await serve(web.dir());
    await withGame(own.url, {}, async (game) => {
      const ready = await game.eval(WORKER_READY);
      assert.equal(ready.active, true);
      assert.equal(ready.names.filter((n) => n.startsWith('qwel-')).length, 1, ready.names.join(' '));
      // Loaded: the worker keeps the atlas pictures the page fetched (the
      // page names them once the worker is ready).
      await game.waitFor(`(async () => {
        const fetched = performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname)
          .filter((p) => /^\\/assets\\/atlas-.*\\.webp$/.test(p));
        const kept = (await Promise.all((await caches.keys()).map(async (n) =>
          (await (await caches.open(n)).keys()).map((r) => new URL(r.url).pathname)))).flat();
        return fetched.length > 0 && fetched.every((p) => kept.includes(p));
      })()`, {what: 'the atlas kept by the worker'});
      await own.stop();
      if (game.has.offline) await game.tab.offline(true);
      await game.reload();
      await game.waitRunning();
      assert.equal(await game.eval('!!navigator.serviceWorker.controller'), true);
      const over = await missPotion(game);
      assert.equal(over.state, 'gameover');
      // Every sound came again: the music from the cache, the effects from
      // the cached sound worker and its module.
      const sounds = await game.waitFor(`(({arrived, failed, expected}) => (failed.length > 0 ||
        Object.keys(arrived).length === expected) && {arrived: Object.keys(arrived).length, failed, expected})(qwel.sounds())`,
                                        {what: 'every sound offline'});
      assert.deepEqual(sounds.failed, []);
      assert.equal(sounds.arrived, sounds.expected);
      // The sounds came from the cache too: nothing failed to load.
      const failed = await game.eval(`performance.getEntriesByType('resource')
        .filter((e) => e.responseStatus !== undefined && e.responseStatus !== 200).map((e) => new URL(e.name).pathname)`);
      assert.deepEqual(failed, []);
    }).finally(() => own.stop());
  });

  test('a new build served replaces the cached one and removes its cache', async () => {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'qwel-web-'));
    fs.cpSync(web.dir(), copy, {recursive: true});
    const own = await serve(copy);
    await withGame(own.url, {}, async (game) => {
      const first = await game.eval(WORKER_READY);
      assert.equal(first.names.length, 1);
      // The next build: a changed page, and the worker the build writes for it.
      const index = path.join(copy, 'index.html');
      fs.appendFileSync(index, '\n<!-- the next build -->\n');
      execFileSync(process.env.QWEL_CMAKE || 'cmake', [`-DWEB_DIR=${copy}`, `-DTEMPLATE=${web.pwaSource('sw.js.in')}`,
                                                         '-P', web.cmakeScript('WebServiceWorker.cmake')]);
      await game.reload();
      await game.waitRunning();
      // The browser's own check for a new worker (at navigations, at least
      // daily), made at once.
      await game.eval('navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true)');
      const names = await game.waitFor(`caches.keys().then((n) => n.length === 1 && n[0] !== ${JSON.stringify(first.names[0])} && n)`,
                                       {timeout: 30000, what: 'the new build\'s cache alone'});
      assert.match(names[0], /^qwel-[0-9a-f]{16}$/);
      await game.reload();
      await game.waitRunning();
      assert.equal(await game.eval('new XMLSerializer().serializeToString(document).includes("the next build")'), true,
                   'the page should be the new build\'s');
    }).finally(async () => {
      await own.stop();
      fs.rmSync(copy, {recursive: true, force: true});
    });
  });

  test('a board served from the game\'s own origin passes the worker: each answer comes from the network, none is kept', async () => {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'qwel-web-'));
    fs.cpSync(web.dir(), copy, {recursive: true});
    const own = await serve(copy);
    await withGame(own.url, {}, async (game) => {
      // The worker claims the page once it is active (in WebKit a moment later).
      await game.waitFor('!!navigator.serviceWorker.controller', {timeout: 10000, what: 'the page controlled by its worker'});
      const answer = path.join(copy, 'v1', 'board', 'top');
      fs.mkdirSync(path.dirname(answer), {recursive: true});
      const ask = `Promise.all([fetch('v1/board/top').then((r) => r.text()),
        fetch('v1/board/top', {headers: {Authorization: 'Bearer x'}}).then((r) => r.text())])`;
      fs.writeFileSync(answer, 'first');
      assert.deepEqual(await game.eval(ask), ['first', 'first']);
      fs.writeFileSync(answer, 'second');
      assert.deepEqual(await game.eval(ask), ['second', 'second']);
      const kept = await game.eval(`caches.keys().then((names) => Promise.all(names.map((n) =>
        caches.open(n).then((c) => c.keys()).then((k) => k.map((r) => new URL(r.url).pathname))))).then((l) => l.flat())`);
      assert.ok(kept.includes('/qwel.wasm'), 'the game\'s own files are kept');
      assert.ok(!kept.some((p) => p.startsWith('/v1/')), kept.join(' '));
    }).finally(async () => {
      await own.stop();
      fs.rmSync(copy, {recursive: true, force: true});
    });
  });
});

// Which tap's handler is running, its end ('touchend', or 'mouseup' where
// a touch comes as the mouse), null between them: a share sheet and the
// clipboard let a page in only while a tap is that fresh in some engines
// (WebKit's), so the page must ask them from within it.
const IN_TAP = `window.__inTap = null;
  for (const type of ['touchend', 'mouseup']) {
    window.addEventListener(type, (e) => { window.__inTap = e.type; }, true);
    window.addEventListener(type, () => { window.__inTap = null; });
  }`;
// The event that ends a tap: a touch's, or the mouse's where the driver
// gives the mouse (WebKit's).
const tapEnd = (game) => (game.has.touch ? 'touchend' : 'mouseup');

// A share sheet that takes files, standing in for a phone's: it keeps what
// it was handed and in which tap, and answers done when the test says.
const SHARE_SHEET = `
  window.__shared = [];
  navigator.canShare = (data) => !!data;
  navigator.share = (data) => {
    const inTap = window.__inTap;
    return new Promise((settle) => Promise.all((data.files || []).map(async (f) =>
      ({name: f.name, type: f.type, bytes: Array.from(new Uint8Array(await f.arrayBuffer()))}))).then((files) => {
      window.__shared.push({title: data.title, text: data.text, url: data.url, files, inTap});
      window.__settleShare = settle;
    }));
  };`;

// The clipboard's writes and the tap each came in.
const CLIPBOARD_WATCH = `window.__copied = [];
  const writeText = Clipboard.prototype.writeText;
  Clipboard.prototype.writeText = function (text) {
    window.__copied.push({inTap: window.__inTap});
    return writeText.call(this, text);
  };`;

// The engine's own share sheet, watched: what it was handed, in which tap,
// and how its promise settled.
const SHARE_WATCH = `window.__shares = [];
  const share = navigator.share;
  navigator.share = function (data) {
    const call = {text: [data.title, data.text, data.url].join(' '), inTap: window.__inTap, files: []};
    __shares.push(call);
    for (const f of data.files || [])
      f.arrayBuffer().then((b) => call.files.push({type: f.type, bytes: Array.from(new Uint8Array(b))}));
    return share.call(this, data).then((v) => { call.settled = 'done'; return v; }, (e) => { call.settled = String(e); throw e; });
  };`;

const SHARED = 'Generic share completed.';  // the game's line for the dialog's notice

// Taps the share button once the game is lost and the button has come to
// rest where qwel-sim puts it.
async function shareAtGameOver(game) {
  const [rest] = statesOf(runSim('miss\nwait 3000\ndump\n', ['--quiet']));
  const place = rest.elements['_top.cmdShare'].x;
  await missPotion(game);
  const s = await game.waitState((t) => t.elements['_top.cmdShare'].x === place, {what: 'the share button in place'});
  const at = await game.ahead();
  await game.tap(at, 40, art.centreOf(scene(), s, '_top.cmdShare'));
  await game.waitClock(at + 40 + SETTLE);
}

const MESSAGE = /OMG! I mixed 0 potions in the #QWEL, #Brewfiend game on /;

describe('sharing', () => {
  test('the share button hands a share sheet the score\'s message and the 512 x 512 picture within the tap, and the game hears when it is done', async () => {
    await withGame(server.url, {initScripts: [IN_TAP, SHARE_SHEET]}, async (game) => {
      await shareAtGameOver(game);
      const shared = await game.waitFor('window.__shared.length > 0 && window.__shared', {timeout: 10000, what: 'a share'});
      assert.equal(shared.length, 1);
      assert.equal(shared[0].inTap, tapEnd(game), 'the share sheet should be asked within the tap');
      assert.match([shared[0].title, shared[0].text, shared[0].url].join(' '), MESSAGE);
      assert.equal(shared[0].files.length, 1);
      assert.equal(shared[0].files[0].type, 'image/png');
      const picture = png.decode(Buffer.from(shared[0].files[0].bytes));
      assert.deepEqual([picture.width, picture.height], [512, 512]);
      // The page ships the share picture with a palette; it stays the one drawn.
      expectCloseToDrawn(picture, png.decode(fs.readFileSync(path.join(web.assetDir(), 'img.png'))), 'the share picture');
      // The sheet is still open: the game has heard nothing yet.
      await sleep(300);
      assert.equal(await game.count(SHARED), 0, 'the notice should wait for the sheet');
      await game.eval('window.__settleShare()');
      await game.waitCount(SHARED, 1, {timeout: 5000});
    });
  });

  test('the engine\'s own share sheet is handed the message and the picture within the tap, and the game hears it done',
       needs('webShare', 'it has no share sheet of its own (its share is the clipboard\'s, below)'), async () => {
    await withGame(server.url, {webShare: true, initScripts: [IN_TAP, SHARE_WATCH]}, async (game) => {
      await shareAtGameOver(game);
      await game.waitCount(SHARED, 1, {timeout: 10000});
      const shares = await game.waitFor('__shares.length > 0 && __shares[0].files.length > 0 && __shares', {what: 'the shared picture'});
      assert.equal(shares.length, 1);
      assert.equal(shares[0].inTap, tapEnd(game), 'the share sheet should be asked within the tap');
      assert.equal(shares[0].settled, 'done');
      assert.match(shares[0].text, MESSAGE);
      assert.equal(shares[0].files.length, 1);
      assert.equal(shares[0].files[0].type, 'image/png');
      const picture = png.decode(Buffer.from(shares[0].files[0].bytes));
      assert.deepEqual([picture.width, picture.height], [512, 512]);
      assert.equal(await game.visible('#toast'), false, 'no clipboard toast where the sheet took the share');
    });
  });

  test('without a share sheet the message goes to the clipboard within the tap and a toast says so', async () => {
    await withGame(server.url, {initScripts: [IN_TAP, CLIPBOARD_WATCH]}, async (game) => {
      await game.tab.allowClipboard();
      await shareAtGameOver(game);
      await game.waitVisible('#toast');
      assert.notEqual((await game.text('#toast')).trim(), '');
      assert.match(await game.clipboard(), MESSAGE);
      assert.deepEqual(await game.eval('window.__copied'), [{inTap: tapEnd(game)}]);
      await game.waitCount(SHARED, 1, {timeout: 5000});
    });
  });
});
