// One headless Debian chromium for a whole test run, and a game page in it:
// the page's own functions (window.qwel) read through the DevTools protocol
// without a user gesture, so a read never unlocks the page's audio, and
// touches sent with stamps planned ahead of the game clock, so that each is
// dispatched at its planned instant however late the browser delivers it.
'use strict';

const {chromium} = require('playwright-core');
const art = require('./art');

const CHROMIUM = process.env.QWEL_CHROMIUM || '/usr/bin/chromium';

let launched = null;
function browser() {
  if (!launched) {
    // A phone's audio rule: no sound before the page's first user activation.
    const args = ['--enable-unsafe-swiftshader', '--autoplay-policy=document-user-activation-required'];
    // Chromium's sandbox cannot start as root.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    launched = chromium.launch({executablePath: CHROMIUM, headless: true, args});
  }
  return launched;
}

async function closeBrowser() {
  if (launched) await (await launched).close();
  launched = null;
}

// How far ahead of the game clock a touch is stamped: past the 80-400 ms a
// test's input takes to reach a software-rendered page, with room for a
// busy machine. One that still comes after its stamp is run at the game's
// present, which the page is right to do: the test then says LateTouch and
// is played again in a fresh page.
class LateTouch extends Error {}
const AHEAD = 1500;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class Game {
  constructor(context, page, cdp) {
    this.context = context;
    this.page = page;
    this.cdp = cdp;
    this.errors = [];     // uncaught exceptions in the page
    this.messages = [];   // everything it wrote to the console
    page.on('pageerror', (e) => this.errors.push(String(e && e.stack || e)));
    page.on('console', (m) => this.messages.push(`${m.type()}: ${m.text()}`));
  }

  // Evaluates an expression in the page, as no user gesture would.
  async eval(expression) {
    const r = await this.cdp.send('Runtime.evaluate',
      {expression, returnByValue: true, awaitPromise: true, userGesture: false});
    if (r.exceptionDetails) {
      const d = r.exceptionDetails;
      throw new Error(`page: ${expression}: ${d.exception && d.exception.description || d.text}`);
    }
    return r.result.value;
  }

  async waitFor(expression, {timeout = 30000, what = expression} = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      const v = await this.eval(expression).catch(() => undefined);
      if (v) return v;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}\n${this.diagnostics()}`);
      await sleep(40);
    }
  }

  diagnostics() {
    const tail = this.messages.slice(-15).join('\n  ');
    return `page errors: ${this.errors.join('\n') || 'none'}\nlast console messages:\n  ${tail}`;
  }

  // Waits for the first frame, then for the service worker's caching (the
  // page's heaviest work after it) and an input through the browser, so
  // that the first touch of a test is not the one that finds them busy.
  async waitRunning(timeout = 45000) {
    await this.waitFor('document.body && document.body.dataset.qwel === "running" && !!window.qwel',
                       {timeout, what: 'the game\'s first frame'});
    await this.eval(`'serviceWorker' in navigator ? Promise.race([navigator.serviceWorker.ready,
      new Promise((r) => setTimeout(r, 10000))]).then(() => true) : true`);
    await this.cdp.send('Input.dispatchMouseEvent', {type: 'mouseMoved', x: 1, y: 1});
  }

  async state() { return JSON.parse(await this.eval('qwel.state()')); }
  now() { return this.eval('qwel.now()'); }
  lines() { return this.eval('qwel.lines()'); }

  // Polls the state until `test(state)` holds.
  async waitState(test, {timeout = 30000, what = 'a state'} = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      const s = await this.state();
      if (test(s)) return s;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last state ${s.state} at ${s.t}\n${this.diagnostics()}`);
      await sleep(40);
    }
  }

  // How many of the game's console lines say `text` ("UP", "OK", ...).
  count(text) {
    return this.eval(`qwel.lines().filter((l) => l.endsWith(' console: ' + ${JSON.stringify(text)})).length`);
  }

  // Waits until `n` console lines say `text`: until the game has run what
  // a planned touch did, however few frames the page draws.
  waitCount(text, n, {timeout = 30000} = {}) {
    return this.waitFor(`qwel.lines().filter((l) => l.endsWith(' console: ' + ${JSON.stringify(text)})).length >= ${n}`,
                        {timeout, what: `${n} "${text}" lines`});
  }

  // Waits until the game clock has passed t.
  async waitClock(t) {
    for (;;) {
      const now = await this.now();
      if (now >= t) return now;
      await sleep(Math.min(200, Math.max(10, t - now)));
    }
  }

  // A stage point in the page's CSS pixels, through the canvas's place and
  // the size of its drawing buffer (the screen the game fits its stage to).
  async screenPoint(stage) {
    if (!this.canvas) {
      this.canvas = await this.eval(`(() => { const c = document.getElementById('canvas'); const r = c.getBoundingClientRect();
        return {left: r.left, top: r.top, width: r.width, height: r.height, w: c.width, h: c.height}; })()`);
    }
    const c = this.canvas;
    const p = art.toScreen(art.stageFit(c.w, c.h), stage);
    return {x: c.left + p.x * c.width / c.w, y: c.top + p.y * c.height / c.h};
  }

  // The game clock a little ahead of now, on a whole millisecond: the
  // instant to stamp the next touch. What a touch needs to know of the page
  // is read first, so that no read of its own comes between.
  // The game may stand ahead of the clock: a touch stamped ahead is run
  // as it arrives, moving the game to its stamp at once.
  async ahead(ms = AHEAD) {
    await this.screenPoint({x: 0, y: 0});
    await this.stamp(0);
    const [now, present] = await this.eval('[qwel.now(), JSON.parse(qwel.state()).t]');
    return Math.ceil(Math.max(now, present) + ms);
  }

  // A touch stamped at game time `at` (ms on the clock of qwel.now()).
  async touch(type, at, stage = {x: 320, y: 480}) {
    const points = type === 'touchEnd' || type === 'touchCancel' ? [] : [await this.screenPoint(stage)];
    await this.cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points, timestamp: await this.stamp(at)});
  }

  // The DevTools protocol's stamp (seconds since the epoch) of game time
  // `at`: the page's time origin plus where the game clock stands on
  // performance.now()'s.
  async stamp(at) {
    if (this.timeOrigin === undefined) {
      // qwel.origin, where the page has it; else measured.
      const [origin, gameOrigin, before, now, after] = await this.eval(
        '[performance.timeOrigin, qwel.origin, performance.now(), qwel.now(), performance.now()]');
      this.timeOrigin = origin;
      this.clockOffset = typeof gameOrigin === 'number' ? gameOrigin : (before + after) / 2 - now;
    }
    return (this.timeOrigin + this.clockOffset + at) / 1000;
  }

  // A finger down at `at` and up `ms` later, both stamped ahead.
  async tap(at, ms, stage) {
    await this.touch('touchStart', at, stage);
    await this.touch('touchEnd', at + ms, stage);
  }

  // The canvas as the page shows it, in device pixels.
  async shot() {
    return this.page.locator('#canvas').screenshot({scale: 'device', animations: 'allow', caret: 'initial'});
  }

  async reload() {
    this.timeOrigin = undefined;  // a new page, a new clock and canvas
    this.canvas = undefined;
    await this.page.reload({waitUntil: 'load'});
  }

  close() { return this.context.close(); }
}

// A phone by default: 360 x 640 CSS pixels at twice the density, touch.
const PHONE = {viewport: {width: 360, height: 640}, deviceScaleFactor: 2, isMobile: true, hasTouch: true};

// Opens the game served at `url` (plus `query`) in a fresh context.
// initScripts run in the page before any of its own scripts.
// beforeLoad(game) runs before the page is opened (to set network
// conditions, say).
async function openGame(url, {query = '', context: options = PHONE, initScripts = [], wait = true, beforeLoad} = {}) {
  const context = await (await browser()).newContext({...options, acceptDownloads: true});
  for (const s of initScripts) await context.addInitScript(s);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const game = new Game(context, page, cdp);
  // Each touch's stamp and the instant it reached the page.
  await context.addInitScript(`window.__touches = [];
    for (const type of ['touchstart', 'touchend', 'touchcancel'])
      window.addEventListener(type, (e) => __touches.push({type, stamp: e.timeStamp, came: performance.now()}), true);`);
  if (beforeLoad) await beforeLoad(game);
  await page.goto(url + query, {waitUntil: wait ? 'load' : 'commit'});
  if (wait) await game.waitRunning();
  return game;
}

// Runs `body` on a game page opened as openGame does, then checks that
// nothing in the page threw, and closes it whatever happened. A run whose
// touches reached the page too late is run again (twice at most).
async function withGame(url, options, body) {
  for (let attempt = 1; ; ++attempt) {
    const game = await openGame(url, options);
    try {
      await body(game);
      if (game.errors.length) throw new Error(`the page threw:\n${game.errors.join('\n')}`);
      return;
    } catch (e) {
      if (!(e instanceof LateTouch) || attempt === 3) throw e;
      console.log(`# again, in a fresh page: ${e.message}`);
    } finally {
      await game.close();
    }
  }
}

module.exports = {browser, closeBrowser, openGame, withGame, Game, LateTouch, PHONE, AHEAD, sleep};
