// A game page in the run's browser engine (support/engines): the page's
// own functions (window.qwel) read without a user gesture, so a read never
// unlocks the page's audio, and touches given one of two ways:
//   - where the engine's driver stamps an event (chromium), each touch is
//     stamped at a planned instant ahead of the game clock, so that it is
//     dispatched at that instant however late the browser delivers it;
//   - where it cannot (WebDriver's actions), the finger goes down now, and
//     its lift is sent when the down's own timeStamp says it is due; the
//     pour is then judged by the instants the page stamped.
'use strict';

const {engine, closeEngine, EngineGone} = require('./engines');
const art = require('./art');

// How far ahead of the game clock a stamped touch is stamped: past the
// 80-400 ms a test's input takes to reach a software-rendered page, with
// room for a busy machine. One that still comes after its stamp is run at
// the game's present, which the page is right to do: the test then says
// LateTouch and is played again in a fresh page.
class LateTouch extends Error {}
const AHEAD = 1500;
// A pour that the driver's timing put outside the band it aimed at: the
// run is played again in a fresh page, as for a late touch.
class OffAim extends LateTouch {}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Each touch's (or, where the driver gives the mouse, each press's) stamp
// and the instant it reached the page.
const TOUCHES = `window.__touches = [];
  for (const type of ['touchstart', 'touchend', 'touchcancel', 'mousedown', 'mouseup'])
    window.addEventListener(type, (e) => __touches.push({type, stamp: e.timeStamp, came: performance.now()}), true);`;

class Game {
  constructor(engine, tab) {
    this.engine = engine;
    this.tab = tab;
    this.has = engine.has;
  }

  get errors() { return this.tab.errors; }
  get messages() { return this.tab.messages; }

  // Evaluates an expression in the page, as no user gesture would.
  eval(expression) { return this.tab.eval(expression); }

  async waitFor(expression, {timeout = 30000, what = expression} = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      // A page that is loading may not answer yet; an engine that is gone never will.
      const v = await this.eval(expression).catch((e) => {
        if (e instanceof EngineGone) throw e;
        return undefined;
      });
      if (v) return v;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}\n${this.diagnostics()}`);
      await sleep(40);
    }
  }

  diagnostics() {
    const tail = this.messages.slice(-15).join('\n  ');
    return `engine ${this.engine.name}; page errors: ${this.errors.join('\n') || 'none'}\nlast console messages:\n  ${tail}`;
  }

  async goto(url, {wait = true} = {}) {
    this.forget();
    await this.tab.goto(url, {wait: wait ? 'load' : 'commit'});
    if (wait) await this.waitRunning();
  }

  // Waits for the first frame, then for the service worker's caching (the
  // page's heaviest work after it), so that the first touch of a test is
  // not the one that finds the page busy.
  async waitRunning(timeout = 45000) {
    await this.waitFor('document.body && document.body.dataset.qwel === "running" && !!window.qwel',
                       {timeout, what: 'the game\'s first frame'});
    await this.eval(`'serviceWorker' in navigator ? Promise.race([navigator.serviceWorker.ready,
      new Promise((r) => setTimeout(r, 10000))]).then(() => true) : true`);
    if (this.tab.cdp) await this.tab.cdp.send('Input.dispatchMouseEvent', {type: 'mouseMoved', x: 1, y: 1});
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
  // a touch did, however few frames the page draws.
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
  // instant to stamp the next touch (where touches are stamped; else the
  // present, when the next touch goes down). What a touch needs to know of
  // the page is read first, so that no read of its own comes between.
  // The game may stand ahead of the clock: a touch stamped ahead is run
  // as it arrives, moving the game to its stamp at once.
  async ahead(ms = AHEAD) {
    await this.screenPoint({x: 0, y: 0});
    if (this.has.stamps) await this.stamp(0);
    const [now, present] = await this.eval('[qwel.now(), JSON.parse(qwel.state()).t]');
    return Math.ceil(Math.max(now, present) + (this.has.stamps ? ms : 0));
  }

  // A touch stamped at game time `at` (ms on the clock of qwel.now()),
  // where the engine stamps touches.
  async touch(type, at, stage = {x: 320, y: 480}) {
    if (!this.has.stamps) throw new Error(`${this.engine.name} cannot stamp a touch`);
    const points = type === 'touchEnd' || type === 'touchCancel' ? [] : [await this.screenPoint(stage)];
    await this.tab.touch(type, points, await this.stamp(at));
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

  // A finger down at `at` and up `ms` later: stamped ahead where the
  // engine stamps touches, else down now and up when the down's own
  // timeStamp says `ms` have passed (the lift's delivery, a few ms,
  // measured on the last one). Returns the instant it went down.
  // whileDown(), if given, runs while the finger is down (from 10 ms after
  // it went down).
  async tap(at, ms, stage, {whileDown} = {}) {
    if (this.has.stamps) {
      await this.touch('touchStart', at, stage);
      await this.touch('touchEnd', at + ms, stage);
      if (whileDown) {
        await this.waitClock(at + 10);
        await whileDown();
      }
      return at;
    }
    const p = await this.screenPoint(stage);
    const seen = await this.eval('__touches.length');
    await this.tab.down(p.x, p.y);
    const [down, origin] = await this.waitFor(`__touches.length > ${seen} && [__touches[${seen}].stamp, performance.timeOrigin]`,
                                              {timeout: 10000, what: 'the finger down'});
    if (whileDown) {
      await sleep(Math.max(0, origin + down + 10 - Date.now()));
      await whileDown();
    }
    const due = origin + down + ms - (this.liftDelay || 0);
    await sleep(Math.max(0, due - Date.now()));
    const sent = Date.now();
    await this.tab.up();
    const [up] = await this.waitFor(`__touches.length > ${seen + 1} && [__touches[${seen + 1}].stamp]`,
                                    {timeout: 10000, what: 'the finger up'});
    this.liftDelay = Math.min(30, Math.max(0, origin + up - sent));
    return down - (await this.eval('qwel.origin'));
  }

  // The canvas as the page shows it, in device pixels.
  shot() { return this.tab.shot('#canvas'); }

  // Whether an element shows, and its text.
  visible(selector) {
    return this.eval(`(() => { const e = document.querySelector(${JSON.stringify(selector)}); if (!e) return false;
      const s = getComputedStyle(e), r = e.getBoundingClientRect();
      return s.display !== 'none' && s.visibility !== 'hidden' && r.width > 0 && r.height > 0; })()`);
  }
  text(selector) { return this.eval(`document.querySelector(${JSON.stringify(selector)}).innerText`); }
  async waitVisible(selector, {timeout = 10000} = {}) {
    const end = Date.now() + timeout;
    while (!(await this.visible(selector))) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${selector} to show\n${this.diagnostics()}`);
      await sleep(40);
    }
  }

  key(name) { return this.tab.key(name); }
  clipboard() { return this.tab.clipboard(); }

  forget() {
    this.timeOrigin = undefined;  // a new page, a new clock and canvas
    this.canvas = undefined;
  }

  async reload() {
    this.forget();
    await this.tab.reload();
  }

  close() { return this.tab.close(); }
}

// A phone by default: 360 x 640 CSS pixels at twice the density, touch.
const PHONE = {width: 360, height: 640, scale: 2};

// Opens the game served at `url` (plus `query`) in a fresh profile of the
// run's engine (touch: false, a desktop's where the engine tells them
// apart). initScripts run in the page before any of its own scripts.
// beforeLoad(game) runs before the page is opened (to set network
// conditions, say).
async function openGame(url, {query = '', screen = PHONE, touch = true, initScripts = [], wait = true, webShare = false,
                               beforeLoad} = {}) {
  const e = await engine();
  const tab = await e.open({...screen, touch, initScripts: [TOUCHES, ...initScripts], webShare});
  const game = new Game(e, tab);
  try {
    if (beforeLoad) await beforeLoad(game);
    await game.goto(url + query, {wait});
  } catch (err) {
    await tab.close();
    throw err;
  }
  return game;
}

// Runs `body` on a game page opened as openGame does, then checks that
// nothing in the page threw, and closes it whatever happened. A run whose
// touches reached the page too late, or off their aim, is run again
// (twice at most).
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

// For the figures that read Chromium's own DevTools (profiles, timings):
// a playwright chromium of its own, and a phone's context options in
// playwright's terms.
let chromiumLaunched = null;
function browser() {
  if (!chromiumLaunched) chromiumLaunched = require('./engines/chromium').launch();
  return chromiumLaunched.then((e) => e.browser);
}
const PLAYWRIGHT_PHONE = {viewport: {width: PHONE.width, height: PHONE.height}, deviceScaleFactor: PHONE.scale,
                          isMobile: true, hasTouch: true};
async function closeBrowser() {
  if (chromiumLaunched) {
    const e = chromiumLaunched;
    chromiumLaunched = null;
    await (await e).close();
  }
  await closeEngine();
}

module.exports = {engine, closeEngine, browser, closeBrowser, PLAYWRIGHT_PHONE, openGame, withGame, Game, LateTouch, OffAim, PHONE, AHEAD, sleep};
