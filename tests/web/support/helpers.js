// The programs a web test starts besides its browser (Xvfb, PulseAudio,
// WebKitWebDriver, Firefox): each started under `setpriv --pdeathsig
// SIGKILL`, so that it dies with this process however that ends, with its
// streams on /dev/null or on a pipe read here, and killed when the run
// ends. A browser whose display goes loses its X connection and ends too.
'use strict';

const {spawn} = require('node:child_process');

const running = new Set();
process.on('exit', () => { for (const p of running) p.kill('SIGKILL'); });

// Starts `command` with `args`; `output` collects what it writes (both
// streams, into child.text) when asked for, else they go to /dev/null.
// extraFds: more pipes after the standard three (Xvfb's -displayfd).
function start(command, args, {env = process.env, output = false, extraFds = 0} = {}) {
  const stdio = [output ? 'pipe' : 'ignore', output ? 'pipe' : 'ignore', output ? 'pipe' : 'ignore'];
  for (let i = 0; i < extraFds; ++i) stdio.push('pipe');
  const child = spawn('setpriv', ['--pdeathsig', 'SIGKILL', '--', command, ...args], {env, stdio});
  running.add(child);
  child.text = '';
  if (output) {
    child.stdin.end();
    // The last 64 kB: enough to say why it ended, however long it runs.
    for (const s of [child.stdout, child.stderr]) s.on('data', (d) => { child.text = (child.text + d).slice(-65536); });
  }
  child.ended = new Promise((resolve) => child.on('exit', (code, signal) => {
    running.delete(child);
    resolve({code, signal});
  }));
  child.on('error', () => {});
  return child;
}

// Waits until `test(child.text)` gives a value, or fails after `ms`.
async function waitOutput(child, test, what, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = test(child.text);
    if (v) return v;
    if (child.exitCode !== null || child.signalCode !== null)
      throw new Error(`${what}: the program ended (${child.exitCode ?? child.signalCode}): ${child.text.slice(-2000)}`);
    if (Date.now() > end) throw new Error(`${what}: nothing in ${ms} ms: ${child.text.slice(-2000)}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

// Ends `child` (SIGTERM, SIGKILL 3 s later); child.stopping tells its
// watchers that the end is the test's own.
async function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  child.stopping = true;
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
  await child.ended;
  clearTimeout(timer);
}

module.exports = {start, waitOutput, stop};
