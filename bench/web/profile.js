#!/usr/bin/env node
// Where the page's CPU goes up to its first frame: the page opened as
// bench.js opens it, with the DevTools CPU profiler sampling from before the
// navigation until the first frame is reported. Prints the functions with
// the most self time and the most total time (each function counted once
// per sample however deep it recurs), in ms per run, averaged over the runs.
// For names in the wasm's frames, profile a build linked with
// --profiling-funcs (scripts/web-profile-build makes one).
// Usage: node bench/web/profile.js [--runs N] [--top N] [WEB_DIR]
'use strict';

const {serve} = require('../../tests/web/support/server');
const {browser, closeBrowser, PLAYWRIGHT_PHONE: PHONE, sleep} = require('../../tests/web/support/browser');
const {commandLine} = require('./command_line');

let top = 25;
const topAt = process.argv.indexOf('--top');
if (topAt >= 0) {
  top = Number(process.argv[topAt + 1]);
  process.argv.splice(topAt, 2);
  if (!Number.isInteger(top) || top < 1) {
    console.error('profile: --top takes a whole number of at least 1');
    process.exit(2);
  }
}
const {runs, webDir} = commandLine('profile', 3);

// One run's profile: the first frame's instant and the sampled profile.
async function once(url) {
  const context = await (await browser()).newContext({...PHONE});
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', {interval: 100});
    await cdp.send('Profiler.start');
    await page.goto(url, {waitUntil: 'commit'});
    let first = null;
    for (const end = Date.now() + 60000; Date.now() < end; await sleep(10)) {
      const r = await cdp.send('Runtime.evaluate', {expression: 'window.qwel && window.qwel.firstFrameAt',
                                                    returnByValue: true, userGesture: false});
      if (typeof r.result.value === 'number') {
        first = r.result.value;
        break;
      }
    }
    const {profile} = await cdp.send('Profiler.stop');
    if (first === null) throw new Error('the page drew no first frame within 60 s');
    return {first, profile};
  } finally {
    await context.close();
  }
}

// Self and total microseconds by function ("name url:line").
function tally(profile, self, total) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const label = (n) => {
    const f = n.callFrame;
    const file = f.url ? f.url.split('/').pop() : '';
    // C++ names without their template arguments and namespaces' ABI tags, to be readable.
    let name = f.functionName || '(anonymous)';
    for (let shorter; (shorter = name.replace(/<[^<>]*>/g, '')) !== name;) name = shorter;
    name = name.replace(/std::__2::/g, 'std::').replace(/json_abi_v[0-9_]+::/g, '');
    return `${name}${file && !/^[0-9a-f]+$/.test(file) ? ` ${file}:${f.lineNumber + 1}` : ''}`;
  };
  const add = (m, k, v) => m.set(k, (m.get(k) || 0) + v);
  profile.samples.forEach((id, i) => {
    const dt = profile.timeDeltas[i + 1] !== undefined ? profile.timeDeltas[i + 1] : 0;
    add(self, label(byId.get(id)), dt);
    const seen = new Set();
    for (let at = id; at !== undefined; at = parent.get(at)) {
      const l = label(byId.get(at));
      if (!seen.has(l)) {
        seen.add(l);
        add(total, l, dt);
      }
    }
  });
}

async function main() {
  const game = await serve(webDir);
  const self = new Map(), total = new Map();
  const firsts = [];
  try {
    for (let i = 0; i < runs; ++i) {
      const r = await once(game.url);
      firsts.push(r.first);
      tally(r.profile, self, total);
      console.log(`run ${i + 1}: first frame at ${r.first.toFixed(1)} ms`);
    }
  } finally {
    await closeBrowser();
    await game.stop();
  }
  const print = (title, m) => {
    console.log(`\n${title} (ms per run, mean of ${runs}):`);
    const rows = [...m.entries()].sort((a, b) => b[1] - a[1]).slice(0, top);
    for (const [name, us] of rows) console.log(`  ${(us / 1000 / runs).toFixed(1).padStart(7)}  ${name}`);
  };
  print('self time', self);
  print('total time', total);
}

main().catch((e) => {
  console.error(`profile: ${e.stack || e.message}`);
  closeBrowser().finally(() => process.exit(1));
});
