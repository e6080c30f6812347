#!/usr/bin/env node
// Where the web build's time to its first frame goes: the page opened as
// bench.js opens it (a fresh phone context of headless chromium), with an
// init script that stamps, on the page's clock, each fetch (from resource
// timing), the WebAssembly compile, the picture decodes, the WebGL calls
// that take time on the page's thread (shader compile and link, texture
// uploads, mipmaps, draws), the page's own steps (qwelPage.loadAtlas,
// uploadAtlasLevel, firstFrame) and every task over 5 ms (long tasks).
// Nothing in the page is changed: only the browser's functions are wrapped.
// Prints each run's timeline (start, end, duration in ms) and the median
// first frame of the runs.
// Usage: node bench/web/breakdown.js [--runs N] [WEB_DIR]
'use strict';

const {serve} = require('../../tests/web/support/server');
const {browser, closeBrowser, PLAYWRIGHT_PHONE: PHONE, sleep} = require('../../tests/web/support/browser');
const {commandLine} = require('./command_line');

const {runs, webDir} = commandLine('breakdown', 3);

// Runs in the page before its scripts. Each record: [name, start, end].
const probe = `(() => {
  const log = window.__steps = [];
  const now = () => performance.now();
  const timed = (owner, name, label) => {
    const f = owner[name];
    if (typeof f !== 'function') return;
    owner[name] = function (...a) {
      const t = now();
      const r = f.apply(this, a);
      const tag = typeof label === 'function' ? label(a) : label;
      if (r && typeof r.then === 'function') {
        r.then(() => log.push([tag + ' (settled)', t, now()]), () => {});
      }
      log.push([tag, t, now()]);
      return r;
    };
  };
  timed(WebAssembly, 'instantiate', 'WebAssembly.instantiate');
  timed(WebAssembly, 'instantiateStreaming', 'WebAssembly.instantiateStreaming');
  timed(WebAssembly, 'compile', 'WebAssembly.compile');
  timed(WebAssembly, 'compileStreaming', 'WebAssembly.compileStreaming');
  timed(window, 'createImageBitmap', 'createImageBitmap');
  const gl = WebGLRenderingContext.prototype;
  for (const n of ['compileShader', 'linkProgram', 'getShaderParameter', 'getProgramParameter', 'texImage2D',
                   'texSubImage2D', 'generateMipmap', 'drawElements', 'drawArrays', 'bufferData', 'bufferSubData',
                   'getParameter', 'getSupportedExtensions', 'getExtension', 'clear'])
    timed(gl, n, 'gl.' + n);
  timed(HTMLCanvasElement.prototype, 'getContext', 'canvas.getContext');
  const raf = window.requestAnimationFrame;
  let frame = 0;
  window.requestAnimationFrame = function (cb) {
    return raf.call(window, (ts) => {
      const t = now();
      const n = ++frame;
      try { cb(ts); } finally { if (n <= 6) log.push(['rAF callback ' + n, t, now()]); }
    });
  };
  let page;
  Object.defineProperty(window, 'qwelPage', {
    configurable: true,
    get() { return page; },
    set(v) {
      page = v;
      for (const n of ['loadAtlas', 'uploadAtlasLevel', 'firstFrame', 'failed']) if (v[n]) timed(v, n, 'qwelPage.' + n);
    },
  });
  try {
    new PerformanceObserver((l) => {
      for (const e of l.getEntries()) log.push(['long task', e.startTime, e.startTime + e.duration]);
    }).observe({type: 'longtask', buffered: true});
  } catch (e) {}
})();`;

async function once(url) {
  const context = await (await browser()).newContext({...PHONE});
  try {
    await context.addInitScript(probe);
    const page = await context.newPage();
    // The requests the browser saw, its workers' among them (not in the page's resource timing).
    const requests = [];
    page.on('requestfinished', (q) => requests.push({name: new URL(q.url()).pathname, ...q.timing()}));
    await page.goto(url, {waitUntil: 'commit'});
    const cdp = await context.newCDPSession(page);
    for (const end = Date.now() + 60000; Date.now() < end; await sleep(20)) {
      const r = await cdp.send('Runtime.evaluate', {expression: 'window.qwel && window.qwel.firstFrameAt',
                                                    returnByValue: true, userGesture: false});
      if (typeof r.result.value === 'number') break;
    }
    await sleep(300);  // the steps that settle after the first frame
    const r = await cdp.send('Runtime.evaluate', {returnByValue: true, userGesture: false, expression: `({
      first: window.qwel ? qwel.firstFrameAt : null,
      origin: performance.timeOrigin,
      steps: window.__steps,
      nav: performance.getEntriesByType('navigation').map((e) => ({name: 'index.html', start: e.startTime,
        requestStart: e.requestStart, end: e.responseEnd, dom: e.domContentLoadedEventEnd}))[0],
      resources: performance.getEntriesByType('resource').map((e) => ({name: new URL(e.name).pathname,
        start: e.startTime, requestStart: e.requestStart, responseStart: e.responseStart, end: e.responseEnd,
        bytes: e.encodedBodySize})),
    })`});
    const v = r.result.value;
    const timed = new Set(v.resources.map((e) => e.name));
    for (const q of requests) {
      if (timed.has(q.name) || q.name === '/') continue;
      const start = q.startTime - v.origin;
      v.resources.push({name: q.name + ' (by a worker)', start, requestStart: start + q.requestStart,
                        responseStart: start + q.responseStart, end: start + q.responseEnd, bytes: 0});
    }
    return v;
  } finally {
    await context.close();
  }
}

const f = (x) => x.toFixed(1).padStart(7);

async function main() {
  const game = await serve(webDir);
  const all = [];
  try {
    for (let i = 0; i < runs; ++i) {
      const r = await once(game.url);
      all.push(r);
      console.log(`run ${i + 1}: first frame at ${r.first.toFixed(1)} ms`);
      const rows = [];
      rows.push([`fetch index.html`, r.nav.start, r.nav.end]);
      for (const e of r.resources) rows.push([`fetch ${e.name} (${e.bytes} B, first byte ${e.responseStart.toFixed(1)})`, e.start, e.end]);
      for (const [name, s, e] of r.steps) if (s <= r.first + 50 && (e - s >= 0.5 || !name.startsWith('gl.'))) rows.push([name, s, e]);
      rows.sort((a, b) => a[1] - b[1]);
      for (const [name, s, e] of rows) console.log(`  ${f(s)} ${f(e)} ${f(e - s)}  ${name}`);
    }
  } finally {
    await closeBrowser();
    await game.stop();
  }
  const med = (xs) => {
    const s = [...xs].sort((a, b) => a - b), m = s.length >> 1;
    return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
  };
  console.log(`first frame, median of ${runs}: ${med(all.map((r) => r.first)).toFixed(1)} ms`);
}

main().catch((e) => {
  console.error(`breakdown: ${e.stack || e.message}`);
  closeBrowser().finally(() => process.exit(1));
});
