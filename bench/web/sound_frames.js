#!/usr/bin/env node
// What the sounds' arrival costs the page's thread: the page opened as
// bench.js opens it, its frames (requestAnimationFrame callbacks) and long
// tasks (50 ms or more) recorded from the first frame until 3 s after it,
// the time in which the sounds arrive (the music downloaded, the effects
// from the sound worker). Per run: the longest gap between two frames, the
// frames more than 50 ms apart, the long tasks, and when the sounds came
// (qwel.sounds(), where the page tells; else when its Oggs were downloaded). RUNS times (5), each in a fresh
// context; min / median / max. Give a second build folder (an older build)
// to measure both, alternating, in the same run.
// Usage: node bench/web/sound_frames.js [--runs N] [WEB_DIR [OTHER_WEB_DIR]]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const {serve} = require('../../tests/web/support/server');
const {closeBrowser, openGame} = require('../../tests/web/support/browser');
const {commandLine} = require('./command_line');

const {runs, webDir} = commandLine('sound_frames', 5);
const other = process.argv.slice(2).filter((a, i, all) => a !== '--runs' && all[i - 1] !== '--runs')[1];
if (other && !fs.existsSync(path.join(other, 'index.html'))) {
  console.error(`sound_frames: ${other} holds no web build`);
  process.exit(1);
}

const WINDOW = 3000;
const probe = `(() => {
  const log = window.__frames = {frames: [], long: []};
  const raf = window.requestAnimationFrame;
  window.requestAnimationFrame = function (cb) {
    return raf.call(window, (ts) => { log.frames.push(performance.now()); cb(ts); });
  };
  try {
    new PerformanceObserver((l) => {
      for (const e of l.getEntries()) log.long.push([e.startTime, e.duration]);
    }).observe({type: 'longtask', buffered: true});
  } catch (e) {}
})();`;

async function once(url) {
  const game = await openGame(url, {initScripts: [probe], wait: false});
  try {
    const first = await game.waitFor('window.qwel ? qwel.firstFrameAt : null', {timeout: 60000, what: 'a first frame'});
    await game.waitFor(`performance.now() >= ${first + WINDOW}`, {timeout: WINDOW + 30000});
    const r = await game.eval(`({log: window.__frames,
      sounds: typeof qwel.sounds === 'function' ? qwel.sounds() : null,
      oggs: performance.getEntriesByType('resource').filter((e) => e.name.endsWith('.ogg')).map((e) => e.responseEnd)})`);
    const frames = r.log.frames.filter((t) => t >= first && t <= first + WINDOW);
    let gap = 0, slow = 0;
    for (let i = 1; i < frames.length; ++i) {
      const d = frames[i] - frames[i - 1];
      gap = Math.max(gap, d);
      if (d > 50) ++slow;
    }
    const long = r.log.long.filter(([s]) => s >= first && s <= first + WINDOW);
    const arrivals = r.sounds ? Object.values(r.sounds.arrived).map((s) => s.at) : r.oggs;
    return {gap, slow, frames: frames.length, long: long.length, longMs: long.reduce((t, [, d]) => t + d, 0),
            lastSound: Math.max(...arrivals) - first};
  } finally {
    await game.close();
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b), m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const spread = (xs) => `${Math.min(...xs).toFixed(0)} / ${median(xs).toFixed(0)} / ${Math.max(...xs).toFixed(0)}`;

async function main() {
  const dirs = other ? [webDir, path.resolve(other)] : [webDir];
  const servers = await Promise.all(dirs.map((d) => serve(d)));
  const results = dirs.map(() => []);
  try {
    for (let i = 0; i < runs; ++i)
      for (let d = 0; d < dirs.length; ++d) results[d].push(await once(servers[d].url));
    for (let d = 0; d < dirs.length; ++d) {
      const rs = results[d];
      console.log(`${dirs[d]}: ${WINDOW} ms from the first frame, min / median / max of ${runs}, 360x640 at 2x`);
      console.log(`  frames                  ${spread(rs.map((r) => r.frames))}`);
      console.log(`  longest frame gap       ${spread(rs.map((r) => r.gap))} ms`);
      console.log(`  gaps over 50 ms         ${spread(rs.map((r) => r.slow))}`);
      console.log(`  long tasks              ${spread(rs.map((r) => r.long))} (${spread(rs.map((r) => r.longMs))} ms in all)`);
      console.log(`  last sound arrived      ${spread(rs.map((r) => r.lastSound))} ms after the first frame`);
    }
  } finally {
    await closeBrowser();
    await Promise.all(servers.map((s) => s.stop()));
  }
}

main().catch((e) => {
  console.error(`sound_frames: ${e.stack || e.message}`);
  closeBrowser().finally(() => process.exit(1));
});
