// A headless Chromium driven over the DevTools protocol on a pipe
// (--remote-debugging-pipe: commands on fd 3, answers on fd 4, each a JSON
// message ended by a NUL), so the page's smoke check needs no package.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

class Chromium {
  constructor(extraArgs = []) {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qwel-chromium-'));
    this.proc = spawn('chromium', [
      '--headless=new', '--no-sandbox', '--enable-unsafe-swiftshader', '--remote-debugging-pipe',
      '--no-first-run', '--no-default-browser-check', '--user-data-dir=' + this.profile, ...extraArgs, 'about:blank',
    ], { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
    this.nextId = 0;
    this.pending = new Map();
    this.listeners = [];
    let buffered = '';
    this.proc.stdio[4].on('data', (chunk) => {
      buffered += chunk.toString('utf8');
      for (let end; (end = buffered.indexOf('\0')) >= 0;) {
        const message = JSON.parse(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
        if (message.id !== undefined) {
          const p = this.pending.get(message.id);
          this.pending.delete(message.id);
          if (message.error) p.reject(new Error(p.method + ': ' + message.error.message));
          else p.resolve(message.result);
        } else {
          for (const l of this.listeners) l(message);
        }
      }
    });
  }

  send(method, params = {}, sessionId = undefined) {
    const id = ++this.nextId;
    this.proc.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }

  // A new tab; its commands go through the returned function.
  async tab() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const call = (method, params) => this.send(method, params, sessionId);
    call.sessionId = sessionId;
    return call;
  }

  on(listener) { this.listeners.push(listener); }

  // Closes the browser (killed if it does not go within 5 s) and removes its profile.
  async close() {
    if (this.proc.exitCode === null && this.proc.signalCode === null) {
      const exited = new Promise((resolve) => this.proc.once('exit', resolve));
      this.send('Browser.close').catch(() => {});
      const killer = setTimeout(() => this.proc.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(killer);
    }
    // Its helper processes may still be writing there for a moment.
    for (let tries = 0; ; tries++) {
      try {
        fs.rmSync(this.profile, { recursive: true, force: true });
        return;
      } catch (e) {
        if (tries >= 20) throw e;
        await new Promise((r) => setTimeout(r, 100));
      }
    }
  }
}

// The value of expression in the page (awaited when it is a promise).
async function evaluate(call, expression) {
  const r = await call('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
  if (r.exceptionDetails) throw new Error(expression + ': ' + (r.exceptionDetails.exception || {}).description);
  return r.result.value;
}

async function waitFor(call, expression, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await evaluate(call, expression);
    if (v) return v;
    if (Date.now() > end) throw new Error('waited ' + timeoutMs + ' ms for ' + expression);
    await new Promise((r) => setTimeout(r, 100));
  }
}

module.exports = { Chromium, evaluate, waitFor };
