// Firefox ESR over WebDriver BiDi (its own remote agent, no geckodriver):
// one Firefox for a run on a private Xvfb (headless Firefox has no WebGL)
// and a private PulseAudio with a null sink (without an audio device
// Firefox never runs an AudioContext); a user context (its own cookies,
// storage, cache and service workers) for each tab. Every evaluation asks
// for no user activation (BiDi's userActivation: false).
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {BiDi} = require('../bidi');
const {startXvfb} = require('../xvfb');
const {startPulse} = require('../pulse');
const {start, waitOutput, stop} = require('../helpers');
const {scoped, whenGone} = require('./index');
const remote = require('./remote');

const FIREFOX = process.env.QWEL_FIREFOX || '/usr/bin/firefox-esr';

// A profile that starts nothing of its own: no first-run pages, updates,
// telemetry or remote settings; touch events and a coarse pointer, and
// sound only after a user activation, as on a phone.
const PREFS = {
  'dom.w3c_touch_events.enabled': 1,
  // A phone's finger: a coarse pointer that cannot hover (CSS's pointer
  // and hover media features).
  'ui.primaryPointerCapabilities': 1,
  'ui.allPointerCapabilities': 1,
  'media.autoplay.default': 1,
  'media.autoplay.blocking_policy': 0,
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.homepage_override.mstone': 'ignore',
  'browser.aboutwelcome.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.reportingpolicy.firstRun': false,
  'app.update.disabledForTesting': true,
  'browser.safebrowsing.update.enabled': false,
  'network.captive-portal-service.enabled': false,
  'remote.prefs.recommended': true,
  'dom.serviceWorkers.testing.enabled': false,
};

// What it can do beyond the common part (index.js).
const HAS = {
  stamps: false, touch: true, multiTouch: true, touchCancel: false, sensors: false, throttle: false,
  offline: false, webShare: false, coarsePointer: true,
};

async function launch() {
  const xvfb = await startXvfb();
  const pulse = await startPulse();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qwel-firefox-'));
  fs.writeFileSync(path.join(profile, 'user.js'),
                   Object.entries(PREFS).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
  const env = {...process.env, DISPLAY: xvfb.display, PULSE_SERVER: pulse.server, MOZ_CRASHREPORTER_DISABLE: '1'};
  const firefox = start(FIREFOX, ['--remote-debugging-port', '0', '--profile', profile, '--no-remote', 'about:blank'],
                        {env, output: true});
  const cleanUp = async () => {
    await stop(firefox);
    await pulse.stop();
    await xvfb.stop();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  try {
    const url = await waitOutput(firefox, (t) => (/WebDriver BiDi listening on (ws:\/\/\S+)/.exec(t) || [])[1], 'firefox');
    const bidi = await BiDi.connect(`${url}/session`);
    // Firefox, its display or its sound server gone: every command fails at once.
    for (const [child, what] of [[firefox, 'Firefox'], [xvfb.child, 'Xvfb'], [pulse.child, 'PulseAudio']])
      whenGone(child, what, (error) => bidi.end(error));
    await bidi.send('session.new', {capabilities: {}});
    await bidi.send('session.subscribe', {events: ['log.entryAdded', 'script.message']});
    const tabs = new Map();  // by browsing context
    // BiDi's log gives the browser's own reports (a refused CORS request, a
    // script of the wrong type) the kind of a page's uncaught error,
    // `javascript`: they are the console's. The page's errors come from its
    // own error events (ERRORS).
    bidi.on('log.entryAdded', (e) => {
      const tab = tabs.get(e.source && e.source.context);
      if (!tab) return;
      const type = e.type === 'javascript' ? 'error' : e.method === 'warn' ? 'warning' : e.method || e.level;
      tab.messages.push(`${type}: ${e.text}`);
    });
    bidi.on('script.message', (m) => {
      const tab = tabs.get(m.source && m.source.context);
      if (tab && m.channel === ERRORS_CHANNEL) tab.errors.push(m.data.value);
    });
    return {
      name: 'firefox',
      has: HAS,
      display: xvfb.display,
      open: (options) => open(bidi, tabs, xvfb.display, options),
      programs: async () => [{name: 'Firefox', pid: firefox.pid}, {name: 'Xvfb', pid: xvfb.child.pid},
                             {name: 'PulseAudio', pid: pulse.child.pid}],
      async close() {
        firefox.stopping = true;  // it ends as it is asked to
        await bidi.send('browser.close', {}).catch(() => {});
        bidi.close();
        await cleanUp();
      },
    };
  } catch (e) {
    await cleanUp();
    throw e;
  }
}

// The page's uncaught errors and unhandled rejections, as Chromium's
// pageerror and WebKit's recorder give them, sent over a BiDi channel.
const ERRORS_CHANNEL = 'qwel-page-errors';
const ERRORS = `(report) => {
  if (!/^https?:$/.test(location.protocol)) return;
  ${remote.pageErrors('report')}
}`;

async function open(bidi, tabs, display, {width, height, scale = 1, initScripts = []} = {}) {
  const {userContext} = await bidi.send('browser.createUserContext', {});
  await bidi.send('script.addPreloadScript', {functionDeclaration: ERRORS, userContexts: [userContext],
                                               arguments: [{type: 'channel', value: {channel: ERRORS_CHANNEL}}]});
  // Preload scripts run in the tab's first about:blank too: there, in no
  // secure context, a script meets no Clipboard, say. Only pages get them.
  for (const s of initScripts)
    await bidi.send('script.addPreloadScript', {
      functionDeclaration: `() => { if (!/^https?:$/.test(location.protocol)) return; ${scoped(s)} }`, userContexts: [userContext]});
  const {context} = await bidi.send('browsingContext.create', {type: 'tab', userContext});
  await bidi.send('browsingContext.setViewport', {context, viewport: {width, height}, devicePixelRatio: scale});
  const tab = {
    messages: [], errors: [],
    goto: (url, {wait = 'load'} = {}) => bidi.send('browsingContext.navigate', {context, url, wait: wait === 'load' ? 'complete' : 'none'}),
    reload: () => bidi.send('browsingContext.reload', {context, wait: 'complete'}),
    async eval(expression) {
      const r = await bidi.send('script.evaluate', {expression: remote.asJson(expression), target: {context},
                                                    awaitPromise: true, userActivation: false});
      if (r.type === 'exception')
        throw new Error(`page: ${expression}: ${r.exceptionDetails.text}`);
      return remote.fromJson(r.result);
    },
    down: (x, y, {mouse = false} = {}) => bidi.send('input.performActions', {context, actions: [
      remote.pointer(mouse ? 'mouse' : 'touch', [remote.moveTo(x, y), {type: 'pointerDown', button: 0}])]}),
    async up({mouse = false} = {}) {
      await bidi.send('input.performActions', {context, actions: [
        remote.pointer(mouse ? 'mouse' : 'touch', [{type: 'pointerUp', button: 0}])]});
      await bidi.send('input.releaseActions', {context});
    },
    // Several fingers: one action list each, tick by tick.
    async touches(fingers) {
      await bidi.send('input.performActions', {context, actions: fingers.map((actions, i) =>
        ({type: 'pointer', id: `finger${i}`, parameters: {pointerType: 'touch'}, actions}))});
      await bidi.send('input.releaseActions', {context});
    },
    async key(name) {
      await bidi.send('input.performActions', {context, actions: [remote.keyPress(name)]});
      await bidi.send('input.releaseActions', {context});
    },
    async shot(selector) {
      const clip = selector ? {type: 'box', ...await tab.eval(`(() => { const r = document.querySelector(${JSON.stringify(selector)})
        .getBoundingClientRect(); return {x: r.left, y: r.top, width: r.width, height: r.height}; })()`)} : undefined;
      const r = await bidi.send('browsingContext.captureScreenshot', {context, origin: 'viewport', clip});
      return Buffer.from(r.data, 'base64');
    },
    allowClipboard: async () => {},
    clipboard: () => execFileSync('xclip', ['-o', '-selection', 'clipboard'], {env: {...process.env, DISPLAY: display}, encoding: 'utf8'}),
    async close() {
      tabs.delete(context);
      await bidi.send('browsingContext.close', {context}).catch(() => {});
      await bidi.send('browser.removeUserContext', {userContext}).catch(() => {});
    },
  };
  tabs.set(context, tab);
  return tab;
}

module.exports = {launch, HAS};
