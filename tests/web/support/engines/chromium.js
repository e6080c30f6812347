// Debian's chromium, headless (WebGL on SwiftShader), through the locked
// playwright-core: one browser for a run, a fresh context for each tab.
// Touches go through the DevTools protocol with a planned timeStamp.
'use strict';

const fs = require('node:fs');
const {chromium} = require('playwright-core');
const {scoped, EngineGone} = require('./index');

const CHROMIUM = process.env.QWEL_CHROMIUM || '/usr/bin/chromium';

// What it can do beyond the common part (index.js).
const HAS = {
  stamps: true, touch: true, multiTouch: true, touchCancel: true, sensors: true, throttle: true,
  offline: true, webShare: false, coarsePointer: true,
};

// The chromium playwright started for this process: its child that speaks
// the DevTools protocol over a pipe (Debian's /usr/bin/chromium is a script
// that execs the browser).
function chromiumPid() {
  const children = fs.readdirSync('/proc/self/task').flatMap((t) =>
    fs.readFileSync(`/proc/self/task/${t}/children`, 'utf8').split(' ').filter(Boolean).map(Number));
  const pid = children.find((c) => {
    try {
      return fs.readFileSync(`/proc/${c}/cmdline`, 'utf8').split('\0').includes('--remote-debugging-pipe');
    } catch {
      return false;  // ended meanwhile
    }
  });
  if (pid === undefined) throw new Error(`no ${CHROMIUM} among this process's children`);
  return pid;
}

async function launch() {
  // A phone's audio rule: no sound before the page's first user activation.
  const args = ['--enable-unsafe-swiftshader', '--autoplay-policy=document-user-activation-required'];
  // Chromium's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({executablePath: CHROMIUM, headless: true, args});
  // Chromium gone under the test: every read fails at once, saying so.
  const state = {gone: null, closing: false};
  browser.on('disconnected', () => {
    if (!state.closing) state.gone = new EngineGone('chromium ended (its connection closed) while the test was running');
  });
  return {
    name: 'chromium',
    has: HAS,
    browser,
    open: (options) => open(browser, state, options),
    programs: async () => [{name: 'chromium', pid: chromiumPid()}],
    close: () => {
      state.closing = true;
      return browser.close();
    },
  };
}

async function open(browser, state, {width, height, scale = 1, initScripts = [], touch = true} = {}) {
  const context = await browser.newContext({viewport: {width, height}, deviceScaleFactor: scale,
                                            isMobile: touch, hasTouch: touch, acceptDownloads: true});
  for (const s of initScripts) await context.addInitScript(scoped(s));
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const tab = {
    context, page, cdp, messages: [], errors: [],
    goto: (url, {wait = 'load'} = {}) => page.goto(url, {waitUntil: wait === 'load' ? 'load' : 'commit'}),
    reload: () => page.reload({waitUntil: 'load'}),
    async eval(expression) {
      if (state.gone) throw state.gone;
      const r = await cdp.send('Runtime.evaluate', {expression, returnByValue: true, awaitPromise: true, userGesture: false})
        .catch(async (e) => {
          // Its process's end may be heard a moment after the connection's.
          if (!browser.isConnected()) await new Promise((resolve) => setTimeout(resolve, 200));
          throw state.gone || e;
        });
      if (r.exceptionDetails) {
        const d = r.exceptionDetails;
        throw new Error(`page: ${expression}: ${d.exception && d.exception.description || d.text}`);
      }
      return r.result.value;
    },
    // A touch of `type` (touchStart, touchMove, touchEnd, touchCancel) at
    // CSS pixel points, its event stamped `stamp` (seconds since the epoch).
    touch: (type, points, stamp) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points, timestamp: stamp}),
    async down(x, y, {mouse = false} = {}) {
      if (!mouse) return cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x, y}]});
      await page.mouse.move(x, y);
      await page.mouse.down();
    },
    up: ({mouse = false} = {}) => (mouse ? page.mouse.up() : cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []})),
    key: (name) => page.keyboard.press(name === ' ' ? 'Space' : name),
    shot: (selector) => (selector ? page.locator(selector) : page).screenshot({scale: 'device', animations: 'allow', caret: 'initial'}),
    // Headless chromium asks for the clipboard: it is granted (which
    // refuses every other permission of the page's origin).
    allowClipboard: () => context.grantPermissions(['clipboard-read', 'clipboard-write'], {origin: new URL(page.url()).origin}),
    clipboard: () => page.evaluate(() => navigator.clipboard.readText()),
    offline: (on) => context.setOffline(on),
    // (Nothing to close once chromium is gone.)
    close: () => context.close().catch((e) => { if (!state.gone) throw e; }),
  };
  page.on('pageerror', (e) => tab.errors.push(String(e && e.stack || e)));
  page.on('console', (m) => tab.messages.push(`${m.type()}: ${m.text()}`));
  return tab;
}

module.exports = {launch, HAS};
