// The engine layer itself, in each engine: what a test reads of the page
// gives it no user activation; the page's own uncaught errors are its
// errors, while the browser's reports of what it refused (a cross-origin
// request, a worker script of the wrong type) are console lines only; and
// a browser, driver, display or sound server that ends under a test fails
// the test's wait at once, saying which.
'use strict';

const assert = require('node:assert/strict');
const net = require('node:net');
const {describe, test, before, after} = require('node:test');
const {serve} = require('./support/server');
const {openGame, sleep} = require('./support/browser');
const {engine, closeEngine, EngineGone} = require('./support/engines');
const web = require('./support/web_dir');

let server;
before(async () => { server = await serve(web.dir()); });
after(async () => { if (server) await server.stop(); });

// A port on which nothing listens.
async function closedPort() {
  const s = net.createServer();
  await new Promise((resolve) => s.listen(0, '127.0.0.1', resolve));
  const {port} = s.address();
  await new Promise((resolve) => s.close(resolve));
  return port;
}

describe('the engine layer', () => {
  test('reads carry no user activation; the page\'s errors are told from the browser\'s refusals', async () => {
    const game = await openGame(server.url);
    try {
      const port = await closedPort();
      for (let i = 0; i < 3; ++i) await game.eval('qwel.state()');
      assert.equal(await game.eval('navigator.userActivation.hasBeenActive'), false, 'a read gave the page a user activation');
      const refused = await game.eval(`Promise.all([
        fetch('http://127.0.0.1:${port}/v1/players', {method: 'POST'}).then(() => 'answered', () => 'refused'),
        new Promise((resolve) => { const w = new Worker('/no-such-worker.js'); w.onerror = () => resolve('refused'); }),
      ])`);
      assert.deepEqual(refused, ['refused', 'refused']);
      await game.eval(`(setTimeout(() => { throw new Error('thrown by the page'); }, 0),
                        Promise.reject(new Error('rejected by the page')), true)`);
      // (Each read gathers what the page reported, in WebKit.)
      for (const end = Date.now() + 10000; game.errors.length < 2 && Date.now() < end;) {
        await sleep(100);
        await game.eval('true');
      }
      assert.equal(game.errors.length, 2, game.errors.join('\n---\n'));
      for (const text of ['thrown by the page', 'rejected by the page'])
        assert.equal(game.errors.filter((e) => e.includes(`Error: ${text}`)).length, 1, `${text}: ${game.errors.join('\n---\n')}`);
      assert.equal(await game.eval('navigator.userActivation.hasBeenActive'), false);
    } finally {
      await game.close();
    }
  });

  // Each program the engine started, ended in turn with SIGKILL (a fresh
  // engine for each): the wait in progress fails within seconds, not at
  // its minute's timeout.
  test('a program of the engine that ends under a test fails its wait at once, saying which', async () => {
    let names = null;  // known once a page is open (WebKit starts its driver then)
    for (let i = 0; names === null || i < names.length; ++i) {
      const game = await openGame(server.url);
      const programs = await (await engine()).programs();
      names = names || programs.map((p) => p.name);
      const name = names[i], victim = programs.find((p) => p.name === name);
      const started = Date.now();
      setTimeout(() => process.kill(victim.pid, 'SIGKILL'), 300);
      await assert.rejects(game.waitFor('false', {timeout: 120000, what: 'nothing'}), (e) => {
        assert.ok(e instanceof EngineGone, `${name} killed: ${e.stack}`);
        // Killed under the browser, the display may first take the browser's session with it.
        assert.match(e.message, new RegExp(`^${name} .*ended|session's browser is gone`), `${name} killed`);
        return true;
      });
      assert.ok(Date.now() - started < 20000, `${name} killed: the wait failed after ${Date.now() - started} ms`);
      await game.close();
      await closeEngine();
    }
  });
});
