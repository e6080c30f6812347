#!/usr/bin/env node
// The web build's first frame with and without an online board, in one run
// of headless Debian chromium against a qwel-board on loopback (SQLite in a
// temporary folder): each run opens a fresh context (no storage, no cache)
// with the page alone and with ?board=, alternating, and loads each page
// twice: the first visit (with a board: registers and waits for a ticket,
// at most 1.5 s) and the return (with a board: plays on the spare ticket;
// for both, the service worker answers). RUNS times (5): min / median / max.
// Usage: node bench/web/board_bench.js [--runs N]
// (QWEL_BOARD and QWEL_ASSET_DIR default to build/bin/qwel-board, build/assets)
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {serve} = require('../../tests/web/support/server');
const {browser, closeBrowser, PLAYWRIGHT_PHONE: PHONE, sleep} = require('../../tests/web/support/browser');
const {startBoard, stopBoard} = require('../../tests/web/support/board');

const root = path.join(__dirname, '..', '..');
process.env.QWEL_BOARD = process.env.QWEL_BOARD || path.join(root, 'build', 'bin', 'qwel-board');
process.env.QWEL_ASSET_DIR = process.env.QWEL_ASSET_DIR || path.join(root, 'build', 'assets');
const args = process.argv.slice(2);
const runsAt = args.indexOf('--runs');
const runs = runsAt >= 0 ? Number(args[runsAt + 1]) : 5;
if (!Number.isInteger(runs) || runs < 1) {
  console.error('board bench: --runs takes a whole number of at least 1');
  process.exit(2);
}
const webDir = path.join(root, 'build', 'web');

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b), m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const spread = (xs) => `${Math.min(...xs).toFixed(0)} / ${median(xs).toFixed(0)} / ${Math.max(...xs).toFixed(0)} ms`;

// performance.now() of the page's first frame, read without a gesture.
async function firstFrameAt(cdp) {
  for (const end = Date.now() + 60000; Date.now() < end; await sleep(20)) {
    const r = await cdp.send('Runtime.evaluate', {expression: 'window.qwel && qwel.firstFrameAt', returnByValue: true,
                                                  userGesture: false});
    if (typeof r.result.value === 'number') return r.result.value;
  }
  throw new Error('no first frame in 60 s');
}

// The first visit's and the return's first frames, and whether a session was not ranked.
async function visits(url) {
  const context = await (await browser()).newContext({...PHONE});
  try {
    const page = await context.newPage();
    let unranked = false;
    page.on('console', (m) => { if (m.text().includes('not ranked')) unranked = true; });
    const cdp = await context.newCDPSession(page);
    await page.goto(url, {waitUntil: 'commit'});
    const first = await firstFrameAt(cdp);
    // The spare ticket and the service worker, which the return visit uses.
    await cdp.send('Runtime.evaluate', {expression: `new Promise((done) => { const t = Date.now();
      (function wait() { if (Date.now() - t > 10000 || (navigator.serviceWorker.controller &&
        (!${url.includes('?board=')} || Object.keys(localStorage).some((k) => k.endsWith('/spare-android'))))) done();
        else setTimeout(wait, 50); })(); })`, awaitPromise: true});
    await page.reload({waitUntil: 'commit'});
    const again = await firstFrameAt(cdp);
    return {first, again, unranked};
  } finally {
    await context.close();
  }
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qwel-board-bench-'));
  const game = await serve(webDir);
  const board = await startBoard(dir, game.url.replace(/\/$/, ''));
  const query = `?board=${encodeURIComponent(board.url)}`;
  const times = {alone: {first: [], again: []}, board: {first: [], again: []}};
  let unranked = 0;
  try {
    for (let i = 0; i < runs; ++i) {
      for (const [kind, url] of [['alone', game.url], ['board', game.url + query]]) {
        const v = await visits(url);
        times[kind].first.push(v.first);
        times[kind].again.push(v.again);
        if (kind === 'board' && v.unranked) ++unranked;
      }
    }
    console.log(`web build against a board on loopback, navigation to first frame, min / median / max of ${runs}:`);
    console.log(`  first visit   no board ${spread(times.alone.first)}   ?board= ${spread(times.board.first)}  (registers, waits for a ticket)`);
    console.log(`  return visit  no board ${spread(times.alone.again)}   ?board= ${spread(times.board.again)}  (a spare ticket)`);
    if (unranked) console.log(`  ${unranked} of ${runs} board runs had a session not ranked`);
  } finally {
    await closeBrowser();
    await stopBoard(board);
    await game.stop();
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(`board bench: ${e.message}`);
  closeBrowser().finally(() => process.exit(1));
});
