// A real qwel-board for the web build's tests and figures: on SQLite in a
// folder of the caller's, on 127.0.0.1, letting one page origin call it;
// killed with the process that started it, if not stopped before.
'use strict';

const {spawn} = require('node:child_process');

const running = new Set();
process.on('exit', () => { for (const p of running) p.kill('SIGKILL'); });

// A qwel-board on SQLite in `dir` on 127.0.0.1 (port 0: a free one), which
// lets the page's origin call it; resolves once it listens.
function startBoard(dir, origin, port = 0) {
  const binary = process.env.QWEL_BOARD;
  if (!binary) throw new Error('QWEL_BOARD is not set: the path of qwel-board');
  if (!process.env.QWEL_ASSET_DIR) throw new Error('QWEL_ASSET_DIR is not set: the baked assets qwel-board verifies with');
  const p = spawn(binary, ['--data-dir', dir, '--listen', `127.0.0.1:${port}`, '--origin', origin,
                           '--assets', process.env.QWEL_ASSET_DIR], {stdio: ['ignore', 'pipe', 'pipe']});
  running.add(p);
  let out = '', err = '';
  p.stderr.on('data', (d) => { err += d; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`qwel-board did not listen in 20 s: ${err}`)), 20000);
    p.on('exit', (code) => { running.delete(p); clearTimeout(timer); reject(new Error(`qwel-board ended (${code}): ${err}`)); });
    p.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:(\d+))/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      resolve({url: m[1] + '/', port: Number(m[2]), process: p});
    });
  });
}

function stopBoard(board) {
  return new Promise((resolve) => {
    if (board.process.exitCode !== null) return resolve();
    board.process.once('exit', () => resolve());
    board.process.kill('SIGTERM');
  });
}

async function call(board, method, where, {token, body, type = 'application/json'} = {}) {
  const headers = {};
  if (token) headers.Authorization = `Bearer ${token}`;
  if (body !== undefined) headers['Content-Type'] = type;
  const r = await fetch(board.url + where.replace(/^\//, ''), {method, headers, body});
  return {status: r.status, body: await r.json()};
}

module.exports = {startBoard, stopBoard, call};
