// WebKitGTK's MiniBrowser through WebKitWebDriver (W3C WebDriver), on a
// private Xvfb: a WebKitWebDriver for each device scale (GTK takes it from
// GDK_SCALE as the browser starts), a MiniBrowser session for each tab,
// full screen (so that no header bar holds the window wider than a phone)
// and sized to the tab's CSS pixels. WebDriver classic cannot add a script
// to a page, read its console or give a touch: the test server writes the
// tab's scripts into the page (server.setPreface), among them a recorder of
// the console that each evaluation reads (what the page writes after the
// last read before a reload is lost), and WebKit's driver delivers a pointer
// of type touch as the mouse.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {WebDriver} = require('../webdriver');
const {freePort, listensOn} = require('../ports');
const {startXvfb} = require('../xvfb');
const {start, stop} = require('../helpers');
const {setPreface} = require('../server');
const {scoped, whenGone} = require('./index');
const remote = require('./remote');

const MINIBROWSER = process.env.QWEL_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const WEBKITWEBDRIVER = process.env.QWEL_WEBKITWEBDRIVER || '/usr/bin/WebKitWebDriver';

// A WebKitWebDriver for GDK_SCALE `scale`, answering on a port of its own:
// one that lost its port to another program (it ends, "Unable to listen")
// is started again on another, and a port that answers is taken only once
// the driver is seen listening on it, never another test's driver.
async function startDriver(display, scale, home) {
  const env = {...process.env, DISPLAY: display, GDK_SCALE: String(scale), GDK_DPI_SCALE: '1', HOME: home,
               XDG_DATA_HOME: path.join(home, `data-${scale}`), XDG_CACHE_HOME: path.join(home, `cache-${scale}`),
               XDG_CONFIG_HOME: path.join(home, 'config'), NO_AT_BRIDGE: '1'};
  for (let attempt = 1; ; ++attempt) {
    const port = await freePort();
    const child = start(WEBKITWEBDRIVER, [`--port=${port}`, '--host=127.0.0.1'], {env, output: true});
    const driver = new WebDriver(`http://127.0.0.1:${port}`);
    const ended = () => child.exitCode !== null || child.signalCode !== null;
    for (const end = Date.now() + 20000; !ended() && !listensOn(child.pid, port);) {
      if (Date.now() > end) {
        await stop(child);
        throw new Error(`WebKitWebDriver did not listen on port ${port} in 20 s: ${child.text.slice(-2000)}`);
      }
      await new Promise((r) => setTimeout(r, 25));
    }
    if (ended()) {
      await child.ended;
      if (/Unable to listen/.test(child.text) && attempt < 5) continue;
      throw new Error(`WebKitWebDriver ended (${child.exitCode ?? child.signalCode}): ${child.text.slice(-2000)}`);
    }
    whenGone(child, `WebKitWebDriver (GDK_SCALE=${scale})`, (error) => driver.end(error));
    await driver.command('GET', '/status');
    return {driver, child};
  }
}

// What it can do beyond the common part (index.js).
const HAS = {
  stamps: false, touch: false, multiTouch: false, touchCancel: false, sensors: false, throttle: false,
  offline: false, webShare: true, coarsePointer: false,
};

async function launch() {
  const xvfb = await startXvfb();
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'qwel-webkit-'));
  const drivers = new Map();  // by scale
  // The X server gone takes every browser on it.
  let gone = null;
  whenGone(xvfb.child, 'Xvfb', (error) => {
    gone = error;
    for (const d of drivers.values()) d.then(({driver}) => driver.end(error), () => {});
  });
  const driverFor = (scale) => {
    if (gone) return Promise.reject(gone);
    if (!drivers.has(scale)) drivers.set(scale, startDriver(xvfb.display, scale, home));
    return drivers.get(scale);
  };
  return {
    name: 'webkit',
    has: HAS,
    display: xvfb.display,
    open: async (options) => open(await driverFor(options.scale || 1), xvfb.display, options),
    async programs() {
      const started = await Promise.all([...drivers.values()].map((d) => d.catch(() => null)));
      return [...started.filter(Boolean).map(({child}) => ({name: 'WebKitWebDriver', pid: child.pid})),
              {name: 'Xvfb', pid: xvfb.child.pid}];
    },
    async close() {
      for (const d of drivers.values()) await stop((await d.catch(() => ({}))).child);
      await xvfb.stop();
      fs.rmSync(home, {recursive: true, force: true});
    },
  };
}

// A recorder of the page's console and uncaught errors, first of the
// scripts written into the page: each read of the page takes what it
// gathered since the last one.
const RECORDER = `window.__qwelConsole = [];
  for (const [method, type] of [['log', 'log'], ['info', 'info'], ['warn', 'warning'], ['error', 'error'], ['debug', 'debug']]) {
    const original = console[method];
    console[method] = function (...args) {
      __qwelConsole.push({type, text: args.map((a) => typeof a === 'string' ? a : String(a)).join(' ')});
      return original.apply(this, args);
    };
  }
  ${remote.pageErrors('((error) => __qwelConsole.push({error}))')}`;

async function open({driver, child}, display, {width, height, scale = 1, initScripts = [], webShare = false} = {}) {
  const features = webShare ? ['--features=+WebShare,+WebShareFileAPI'] : ['--features=-WebShare,-WebShareFileAPI'];
  const session = await driver.session({
    'webkitgtk:browserOptions': {
      binary: MINIBROWSER,
      args: ['--automation', '--full-screen', '--enable-write-console-messages-to-stdout=true',
             '--media-playback-requires-user-gesture=true', '--enable-webgl=true', ...features],
    },
  });
  await session.setWindowRect({x: 0, y: 0, width, height});
  await session.timeouts({script: 120000, pageLoad: 120000});
  const scripts = [RECORDER, ...initScripts].map(scoped);
  let url = null;
  const tab = {
    session, messages: [], errors: [],
    gathered(entries) {
      for (const e of entries || []) {
        if (e.error) tab.errors.push(e.error);
        else tab.messages.push(`${e.type}: ${e.text}`);
      }
    },
    async goto(address, {wait = 'load'} = {}) {
      url = address;
      setPreface(address, scripts);
      if (wait === 'load') return session.navigate(address);
      // WebDriver's navigation waits for the load: not waited for here.
      session.navigate(address).catch(() => {});
      await new Promise((r) => setTimeout(r, 200));
    },
    reload() {
      if (url) setPreface(url, scripts);
      return session.refresh();
    },
    async eval(expression) {
      const [value, entries, error] = await session.executeAsync(
        `const done = arguments[arguments.length - 1];
         // A page that holds the recorder but not its log: the recorder threw.
         const broken = () => !window.__qwelConsole && document.scripts[0] && document.scripts[0].text.includes('__qwelConsole');
         const gathered = () => (broken() ? 'broken' : (window.__qwelConsole || []).splice(0));
         ${remote.asJson(expression)}.then((v) => done([v, gathered()]),
                                           (e) => done([null, gathered(), String(e && e.stack || e)]));`);
      if (entries === 'broken') throw new Error('the console recorder written into the page did not run (it threw)');
      tab.gathered(entries);
      if (error !== undefined) throw new Error(`page: ${expression}: ${error}`);
      return remote.fromJson({type: 'string', value});
    },
    // The mouse's main button: WebKit's driver delivers a pointer of type
    // touch as the mouse anyway.
    down: (x, y) => session.performActions([remote.pointer('mouse', [remote.moveTo(x, y), {type: 'pointerDown', button: 0}])]),
    up: () => session.performActions([remote.pointer('mouse', [{type: 'pointerUp', button: 0}])]).then(() => session.releaseActions()),
    key: (name) => session.performActions([remote.keyPress(name)]).then(() => session.releaseActions()),
    async shot(selector) {
      if (!selector) return session.screenshot();
      return session.elementScreenshot(await session.findElement(selector));
    },
    allowClipboard: async () => {},
    clipboard: () => execFileSync('xclip', ['-o', '-selection', 'clipboard'], {env: {...process.env, DISPLAY: display}, encoding: 'utf8'}),
    async close() {
      if (url) setPreface(url, []);
      await session.close().catch(() => {});
    },
  };
  return tab;
}

module.exports = {launch, HAS};
