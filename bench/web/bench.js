#!/usr/bin/env node
// The web build's figures, beside a bare WebGL page drawing one quad
// (bench/web/bare.html), in each browser engine a phone uses (chromium,
// webkit, firefox: tests/web/support/engines; --engines a,b for some):
//   - the wasm, js and data bytes of build/web, raw and gzipped;
//   - in each engine, what the page and its workers asked the server for
//     before the first frame (each request counted, so a file fetched twice
//     counts twice), and up to playing with sound, raw and gzipped (the
//     target: the whole game in 900 kB gzip);
//   - navigation to the first frame, each page in a fresh profile (no
//     cache), alternating, RUNS times (5): min / median / max, and the ratio
//     of the medians (the target: 2x the bare page at most);
//   - the sound worker's effects, in each run: the time it rendered them
//     all (off the page's thread), and when the pour, then every effect,
//     reached the game after the first frame, and the page's thread's time
//     handing them over.
// Usage: node bench/web/bench.js [--runs N] [--engines LIST] [WEB_DIR]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {serve} = require('../../tests/web/support/server');
const {PHONE, sleep} = require('../../tests/web/support/browser');
const {ENGINES} = require('../../tests/web/support/engines');
const {commandLine} = require('./command_line');

// --engines LIST (before the rest of the command line).
let engines = ENGINES;
const enginesAt = process.argv.indexOf('--engines');
if (enginesAt >= 0) {
  engines = (process.argv[enginesAt + 1] || '').split(',');
  process.argv.splice(enginesAt, 2);
  const unknown = engines.filter((e) => !ENGINES.includes(e));
  if (unknown.length) {
    console.error(`bench: --engines takes some of ${ENGINES.join(',')}, not ${unknown.join(',')}`);
    process.exit(2);
  }
}
const {runs, webDir} = commandLine('bench', 5);

const gz = (buf) => zlib.gzipSync(buf, {level: 9}).length;
const kB = (n) => `${(n / 1000).toFixed(1)} kB`;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b), m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const spread = (xs) => `${Math.min(...xs).toFixed(0)} / ${median(xs).toFixed(0)} / ${Math.max(...xs).toFixed(0)} ms`;

// Files of the build folder by kind.
function kindOf(file) {
  if (file.endsWith('.wasm')) return 'wasm';
  if (file.endsWith('.js')) return 'js';
  if (/\.(html|webmanifest)$/.test(file) || /^(icon-\d+\.png|favicon\.ico)$/.test(file)) return 'page';
  return 'data';
}
function buildFiles(dir) {
  const out = [];
  const walk = (d) => {
    for (const e of fs.readdirSync(d, {withFileTypes: true})) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) walk(p);
      else out.push({file: path.relative(dir, p), bytes: fs.statSync(p).size, gzip: gz(fs.readFileSync(p))});
    }
  };
  walk(dir);
  return out;
}

// What the page and its workers asked the server for before `until` (ms
// on the wall clock), raw and gzipped: every request, so that a file
// fetched twice counts twice.
function fetchedBy(asked, until, root) {
  let raw = 0, zipped = 0, count = 0;
  const seen = new Map();
  for (const q of asked.filter((r) => r.asked <= until)) {
    const file = path.join(root, q.path);
    if (!fs.existsSync(file)) continue;
    const body = fs.readFileSync(file);
    raw += body.length;
    zipped += gz(body);
    ++count;
    seen.set(q.path, (seen.get(q.path) || 0) + 1);
  }
  const twice = [...seen].filter(([, n]) => n > 1).map(([p]) => p.replace(/^\//, ''));
  return {raw, zipped, count, twice};
}

// Opens `url` in a fresh profile of `engine` and waits for window[key].firstFrameAt.
async function firstFrame(engine, server, url, key) {
  const tab = await engine.open({...PHONE});
  try {
    const from = server.sent.length;
    await tab.goto(url, {wait: 'commit'});
    // Read without a gesture: polling never gives the page a user activation.
    let failed = null;  // the last read's error, if it failed
    for (const end = Date.now() + 60000; Date.now() < end; await sleep(20)) {
      const r = await tab.eval(`window.${key} && window.${key}.firstFrameAt !== undefined ?
        [window.${key}.firstFrameAt, performance.timeOrigin] : null`).then((v) => { failed = null; return v; }, (e) => {
        failed = e;
        return null;
      });
      if (r) return {tab, at: r[0], wall: r[1] + r[0], asked: () => server.sent.slice(from)};
    }
    const state = await tab.eval(`[location.href, document.readyState, document.body && document.body.dataset.qwel,
      (document.getElementById('loading') || {}).innerText]`).catch((e) => e.message);
    throw new Error(`${url}: no first frame in 60 s in ${engine.name}; the page: ${JSON.stringify(state)}` +
                    `${failed ? `; the last read failed: ${failed.message}` : ''}; its errors: ${tab.errors.join(' | ') || 'none'}` +
                    `; its last console lines: ${tab.messages.slice(-8).join(' | ')}; asked for: ${server.sent.slice(from).map((s) => s.path).join(' ')}`);
  } catch (e) {
    await tab.close();
    throw e;
  }
}

// The page's sounds once every one has arrived or failed (null if that takes
// over 20 s, if any failed, or if the page does not tell):
// {arrived: {name: {at, ms, pageMs (rendered only)}}, failed, expected}.
async function soundsOf(tab) {
  const expression = `(() => { if (typeof qwel.sounds !== 'function') return 'none';
    const s = qwel.sounds();
    return Object.keys(s.arrived).length + s.failed.length === s.expected ? s : null; })()`;
  for (const end = Date.now() + 20000; Date.now() < end; await sleep(50)) {
    const s = await tab.eval(expression);
    if (s === 'none') {  // a build whose page does not say: its sounds are given the time they took there
      await sleep(4000);
      return null;
    }
    if (s) return s.failed.length === 0 ? s : null;
  }
  return null;
}

// One engine's figures.
async function measure(engine, game, bare) {
  const gameTimes = [], bareTimes = [];
  const rendered = [], pourReady = [], allReady = [], handed = [], handedMost = [];
  let toFirst = null, toPlay = null;
  for (let i = 0; i < runs; ++i) {
    const g = await firstFrame(engine, game, game.url, 'qwel');
    gameTimes.push(g.at);
    if (i === 0) toFirst = fetchedBy(g.asked(), g.wall, webDir);
    const sounds = await soundsOf(g.tab);
    if (sounds) {
      const effects = Object.values(sounds.arrived).filter((s) => s.ms !== undefined);
      rendered.push(effects.reduce((t, s) => t + s.ms, 0));
      handed.push(effects.reduce((t, s) => t + s.pageMs, 0));
      handedMost.push(Math.max(...effects.map((s) => s.pageMs)));
      pourReady.push(sounds.arrived.riempimento.at - g.at);
      allReady.push(Math.max(...effects.map((s) => s.at)) - g.at);
    }
    // Playing with sound: the sounds load after the first frame.
    if (i === 0) toPlay = fetchedBy(g.asked(), Infinity, webDir);
    await g.tab.close();
    const b = await firstFrame(engine, bare, bare.url + 'bare.html', 'bare');
    bareTimes.push(b.at);
    await b.tab.close();
  }
  console.log(`  ${engine.name}:`);
  console.log(`    fetched to the first frame: ${kB(toFirst.raw)} raw, ${kB(toFirst.zipped)} gzip (${toFirst.count} requests)` +
              (toFirst.twice.length ? `; fetched twice: ${toFirst.twice.join(' ')}` : '; each file once'));
  console.log(`    fetched to play with sound, the service worker's copy of the game included: ${kB(toPlay.raw)} raw, ${kB(toPlay.zipped)} gzip (${toPlay.count} requests)` +
              `  target <= 900 kB gzip: ${toPlay.zipped <= 900000 ? 'met' : 'MISSED'}`);
  const ratio = median(gameTimes) / median(bareTimes);
  console.log(`    navigation to first frame, min / median / max of ${runs}, ${engine.name}, 360x640 at 2x:`);
  console.log(`      game ${spread(gameTimes)}`);
  console.log(`      bare ${spread(bareTimes)}   (one WebGL quad)`);
  console.log(`      ratio of medians ${ratio.toFixed(2)}x  target <= 2x: ${ratio <= 2 ? 'met' : 'MISSED'}`);
  if (rendered.length < runs) console.log(`    sound effects: ${runs - rendered.length} of ${runs} runs never had them all`);
  if (rendered.length > 0) {
    console.log(`    sound effects made in the page's worker, min / median / max of ${rendered.length}:`);
    console.log(`      rendering all of them  ${spread(rendered)}`);
    console.log(`      the pour in the game   ${spread(pourReady)} after the first frame`);
    console.log(`      every effect there     ${spread(allReady)} after the first frame`);
    console.log(`      the page's thread      ${spread(handed)} handing them all to the game, ${spread(handedMost)} the longest one`);
  }
}

async function main() {
  const files = buildFiles(webDir);
  const game = await serve(webDir);
  const bare = await serve(__dirname);
  try {
    console.log(`web build: ${webDir}`);
    for (const kind of ['wasm', 'js', 'data']) {
      const of = files.filter((f) => kindOf(f.file) === kind);
      const raw = of.reduce((t, f) => t + f.bytes, 0), zipped = of.reduce((t, f) => t + f.gzip, 0);
      const largest = [...of].sort((a, b) => b.gzip - a.gzip).slice(0, 3).map((f) => `${f.file} ${kB(f.gzip)}`);
      console.log(`  ${kind.padEnd(5)} ${kB(raw).padStart(10)} raw  ${kB(zipped).padStart(10)} gzip  ` +
                  `(${of.length} files; largest gzipped: ${largest.join(', ')})`);
    }

    for (const name of engines) {
      // One engine at a time, started afresh.
      process.env.QWEL_ENGINE = name;
      const engine = await require(`../../tests/web/support/engines/${name}`).launch();
      try {
        await measure(engine, game, bare);
      } finally {
        await engine.close();
      }
    }
  } finally {
    await game.stop();
    await bare.stop();
  }
}

main().catch((e) => {
  console.error(`bench: ${e.message}`);
  process.exit(1);
});
