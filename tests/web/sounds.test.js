// The page's sounds: the effects rendered by the sound worker after the
// first frame (the pour first), each the length the lengths table gives
// and sample for sample the desktop synthesiser's, the music downloaded;
// a module or a worker that cannot load leaves the effects unheard, said
// once, and the game plays on.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {describe, test} = require('node:test');
const {serve} = require('./support/server');
const {withGame} = require('./support/browser');
const {engineName} = require('./support/engines');
const {missPotion} = require('./support/play');
const web = require('./support/web_dir');

const lengths = () => JSON.parse(fs.readFileSync(path.join(web.dir(), 'assets/sounds/lengths.json'), 'utf8'));
const effects = () => Object.keys(lengths()).filter((n) => n !== 'musica');
const EVERY = '(({arrived, failed, expected}) => Object.keys(arrived).length + failed.length === expected)(qwel.sounds())';

describe('the sounds in the page', () => {
  test('the effects are rendered after the first frame, the pour first, each as long as the table says', async () => {
    const server = await serve(web.dir());
    try {
      await withGame(server.url, {}, async (game) => {
        await game.waitFor(EVERY, {timeout: 30000, what: 'every sound arrived'});
        const {arrived, failed} = await game.eval('qwel.sounds()');
        assert.deepEqual(failed, []);
        assert.deepEqual(Object.keys(arrived).sort(), Object.keys(lengths()).sort());
        const first = await game.eval('qwel.firstFrameAt');
        for (const name of effects()) {
          const s = arrived[name];
          assert.equal(s.frames * 1000 / s.rate, lengths()[name], `${name}: ${s.frames} frames at ${s.rate} Hz`);
          assert.ok(s.at >= first, `${name} should come after the first frame`);
          assert.ok(s.at >= arrived.riempimento.at, `${name} should come after the pour`);
        }
        // Of the sounds only the music is downloaded (by the page, and by the
        // service worker as it keeps the game).
        const fetched = [...new Set(server.sent.map((s) => s.path))];
        assert.deepEqual(fetched.filter((p) => p.endsWith('.ogg')), ['/assets/sounds/musica.ogg']);
        assert.ok(fetched.includes('/qwel-sounds.wasm'), fetched.join(' '));
        assert.deepEqual(game.messages.filter((m) => /cannot be/.test(m)), []);
        assert.deepEqual(game.errors, []);
      });
    } finally {
      await server.stop();
    }
  });

  // The module missing (a 404), or the worker itself.
  for (const [file, says] of [['qwel-sounds.wasm', /qwel-sounds\.wasm: 404/], ['qwel-sounds.js', /./]]) {
    test(`without ${file} the effects play unheard, the page says so once, and the game goes on`, async () => {
      const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'qwel-web-'));
      fs.cpSync(web.dir(), copy, {recursive: true});
      fs.rmSync(path.join(copy, file));
      const server = await serve(copy);
      try {
        await withGame(server.url, {}, async (game) => {
          await game.waitFor(EVERY, {timeout: 30000, what: 'every sound arrived or failed'});
          const {arrived, failed} = await game.eval('qwel.sounds()');
          assert.deepEqual(Object.keys(arrived), ['musica']);
          assert.deepEqual(failed.sort(), effects().sort());
          const warned = game.messages.filter((m) => /sound effects cannot be made/.test(m));
          assert.equal(warned.length, 1, game.messages.join('\n'));
          assert.match(warned[0], says);
          assert.equal((await missPotion(game)).state, 'gameover');
          assert.deepEqual(game.errors, []);
        });
      } finally {
        await server.stop();
        fs.rmSync(copy, {recursive: true, force: true});
      }
    });
  }
});

// The module the page runs, here run by node (the same engine as the
// browser's, and wasm arithmetic is exact), against the desktop
// synthesiser's mastered samples (qwel-synth-sounds --wav). They differ
// only where the C libraries' exp, sin, pow... round a last bit apart:
// measured at most 2e-9; the bound is 1e-6, 30 times under one step of the
// 16-bit samples the game plays.
// Node runs it, not the browser: once, in chromium's run.
describe('the sound worker module', {skip: (!process.env.QWEL_SYNTH_SOUNDS && 'qwel-synth-sounds is not built') ||
                                           (engineName() !== 'chromium' && 'run in chromium\'s run')}, () => {
  const BOUND = 1e-6;

  function readWav(file) {
    const b = fs.readFileSync(file);
    assert.equal(b.toString('latin1', 0, 4), 'RIFF');
    assert.equal(b.readUInt16LE(20), 3, 'float samples');
    assert.equal(b.readUInt16LE(22), 1, 'mono');
    const data = b.indexOf('data', 36, 'latin1');
    const bytes = b.readUInt32LE(data + 4);
    return new Float32Array(b.buffer.slice(b.byteOffset + data + 8, b.byteOffset + data + 8 + bytes));
  }

  test('renders every effect as the desktop synthesiser masters it', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qwel-synth-'));
    try {
      for (const name of effects())
        execFileSync(process.env.QWEL_SYNTH_SOUNDS, ['--only', name, '--out', dir, '--wav', dir]);
      const module = new WebAssembly.Module(fs.readFileSync(path.join(web.dir(), 'qwel-sounds.wasm')));
      const fail = () => { throw new Error('the module called out'); };
      const wasm = new WebAssembly.Instance(module, {
        env: {emscripten_notify_memory_growth() {}}, wasi_snapshot_preview1: {proc_exit: fail}}).exports;
      wasm._initialize();
      const render = (name) => {
        const at = wasm.name();
        new Uint8Array(wasm.memory.buffer).fill(0, at, at + 32).set(Buffer.from(name), at);
        const frames = wasm.render();
        return new Float32Array(wasm.memory.buffer, wasm.samples(), frames);
      };
      for (const name of effects()) {
        const made = render(name), desktop = readWav(path.join(dir, name + '.wav'));
        assert.equal(made.length, desktop.length, name);
        let worst = 0;
        for (let i = 0; i < made.length; ++i) worst = Math.max(worst, Math.abs(made[i] - desktop[i]));
        assert.ok(worst <= BOUND, `${name}: a sample ${worst} away from the desktop's`);
      }
      assert.equal(wasm.rate(), 44100);
      // A name that is no effect gives nothing (the worker reports it).
      assert.equal(render('musica').length, 0);
      assert.equal(render('_risata6').length, 0);
    } finally {
      fs.rmSync(dir, {recursive: true, force: true});
    }
  });
});
