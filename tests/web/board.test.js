// The page against a real qwel-board: a game played in the page with
// ?board= is proven by the board and shows on the online board behind the
// leaderboard button, with its score and rank; with the board down, the
// finished game's replay waits in localStorage and lands after a reload
// once the board is back. The token stays out of the page's lines.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const net = require('node:net');
const {describe, test, before, after} = require('node:test');
const {serve} = require('./support/server');
const {startBoard, stopBoard, call} = require('./support/board');
const {withGame} = require('./support/browser');
const {SETTLE, completePotion, missPotion, waitReady} = require('./support/play');
const art = require('./support/art');
const web = require('./support/web_dir');
const {scene} = require('./support/checks');

// A rival with 7 potions, proven by a replay of its own.
async function addRival(board) {
  const {body: rival} = await call(board, 'POST', '/v1/players', {body: '{}'});
  await call(board, 'PUT', '/v1/players/me/name', {token: rival.token, body: '{"name": "Ada"}'});
  const {body: t} = await call(board, 'POST', '/v1/tickets', {token: rival.token, body: '{"platform": "android"}'});
  const posted = await call(board, 'POST', `/v1/tickets/${t.ticket}/replay`, {
    token: rival.token, type: 'text/plain',
    body: `seed ${t.seed}\nplatform android\nwait 1000\nwin 7\nmiss\nwait 1500\n`});
  assert.equal(posted.status, 200, JSON.stringify(posted.body));
}

// The page's board entries in localStorage.
const boardEntries = (game) => game.eval(`Object.fromEntries(Object.keys(localStorage)
  .filter((k) => k.startsWith('qwel.board/')).map((k) => [k, localStorage.getItem(k)]))`);
const queued = (entries) => Object.keys(entries).filter((k) => /\/queue\/[0-9a-f]+$/.test(k));
const playerOf = (entries) => {
  const key = Object.keys(entries).find((k) => k.endsWith('/player'));
  assert.ok(key, `the player's entry: ${Object.keys(entries)}`);
  return JSON.parse(entries[key]);
};

// Taps the leaderboard button and waits for the card the board's answer fills in.
async function boardCard(game) {
  const s = await game.state();
  const at = await game.ahead();
  await game.tap(at, 40, art.centreOf(scene(), s, '_top._gc'));
  await game.waitClock(at + 40 + SETTLE);
  await game.waitFor(`(() => { const c = qwel.card(); return c.length > 1 && c[1] !== 'Loading...'; })()`,
                     {what: 'the online board\'s rows'});
  return game.eval('qwel.card()');
}

// Closes the cards (on the Android side the achievements lie under the board).
async function closeCards(game) {
  for (let i = 0; i < 3 && (await game.eval('qwel.card().length')) > 0; ++i) {
    await game.key('Escape');
    await game.waitClock(await game.now() + SETTLE);
  }
  assert.deepEqual(await game.eval('qwel.card()'), [], 'every card closed');
}

let server, origin;
before(async () => {
  server = await serve(web.dir());
  origin = server.url.replace(/\/$/, '');
});
after(async () => { if (server) await server.stop(); });

describe('the page against an online board', () => {
  test('a game shows on the online board with its rank; a replay queued while the board is down lands after a reload', async () => {
    await withGame(server.url, {wait: false}, async (game) => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qwel-web-board-'));
      let board = await startBoard(dir, origin);
      try {
        await addRival(board);
        await game.goto(`${server.url}?board=${encodeURIComponent(board.url)}`);
        // The first visit makes the player and keeps a spare ticket for the
        // next, which so plays on a ticket however slow this machine is.
        await game.waitFor(`Object.keys(localStorage).some((k) => /^qwel\\.board\\/.*\\/spare-android$/.test(k))`,
                           {what: 'a spare ticket'});
        const spare = Object.entries(await boardEntries(game)).find(([k]) => k.endsWith('/spare-android'))[1];
        await game.reload();
        await game.waitRunning();
        assert.match(await game.eval('qwel.replay()'), new RegExp(`^seed ${JSON.parse(spare).seed}$`, 'm'),
                     'the session plays on the spare ticket\'s seed');

        // One potion, then a miss: the board proves 1, second to the rival's 7.
        await completePotion(game);
        await missPotion(game);
        await game.waitFor(`Object.keys(localStorage).some((k) => k.endsWith('/player'))
          && !Object.keys(localStorage).some((k) => /^qwel\\.board\\/.*\\/queue\\//.test(k))`,
                           {what: 'the replay acknowledged'});
        const player = playerOf(await boardEntries(game));
        const me = await call(board, 'GET', '/v1/players/me', {token: player.token});
        assert.equal(me.body.best, 1, JSON.stringify(me.body));
        assert.equal(me.body.rank, 2, JSON.stringify(me.body));
        const name = `Player ${player.player.slice(0, 4)}`;
        assert.deepEqual(await boardCard(game),
                         ['QWEL board (online)', '1.  Ada  7 potions', `> 2.  ${name} (you)  1 potion`]);
        await closeCards(game);

        // The board down: the next game's replay waits in localStorage.
        const port = board.port;
        await stopBoard(board);
        const s = await game.state();
        const at = await game.ahead();
        await game.tap(at, 40, art.centreOf(scene(), s, 'cmdNuovo'));
        await game.waitClock(at + 40 + SETTLE);
        await waitReady(game);
        await completePotion(game);
        await completePotion(game);
        await missPotion(game);
        await game.waitFor(`Object.keys(localStorage).some((k) => /^qwel\\.board\\/.*\\/queue\\//.test(k))`,
                           {what: 'the replay queued'});
        const waiting = await boardEntries(game);
        assert.equal(queued(waiting).length, 1, JSON.stringify(Object.keys(waiting)));
        const entry = JSON.parse(waiting[queued(waiting)[0]]);
        // The whole session up to the game over, as the page records it.
        const session = await game.eval('qwel.replay()');
        assert.ok(session.startsWith(entry.replay), `${entry.replay}\n---\n${session}`);
        const releases = (text) => text.split('\n').filter((l) => l === 'release').length;
        assert.equal(releases(entry.replay), releases(session));
        for (const line of await game.lines())
          assert.ok(!line.includes(player.token), `the token in a line: ${line}`);

        // The board back, the page reloaded: the queue is sent at start.
        board = await startBoard(dir, origin, port);
        await game.reload();
        await game.waitRunning();
        await game.waitFor(`!Object.keys(localStorage).some((k) => /^qwel\\.board\\/.*\\/queue\\//.test(k))`,
                           {what: 'the queued replay acknowledged'});
        const later = await call(board, 'GET', '/v1/players/me', {token: player.token});
        assert.equal(later.body.best, 2, JSON.stringify(later.body));
        assert.equal(later.body.rank, 2, JSON.stringify(later.body));
        assert.equal(playerOf(await boardEntries(game)).token, player.token, 'the same player after the reload');
        // The button stands by the new game's: a quick miss first.
        await missPotion(game);
        assert.deepEqual(await boardCard(game),
                         ['QWEL board (online)', '1.  Ada  7 potions', `> 2.  ${name} (you)  2 potions`]);
      } finally {
        await stopBoard(board);
        fs.rmSync(dir, {recursive: true, force: true});
      }
    });
  });

  // A board the page cannot use leaves it as it is without one: it runs,
  // on the local stand-ins, and says why on the console.
  test('a refused address, a board that is not there and one that never answers: the page plays unranked and says why', async () => {
    // Takes connections and never answers them.
    const silent = net.createServer((socket) => { socket.on('error', () => {}); });
    await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
    const closed = net.createServer();
    await new Promise((resolve) => closed.listen(0, '127.0.0.1', resolve));
    const nobody = `http://127.0.0.1:${closed.address().port}/`;
    await new Promise((resolve) => closed.close(resolve));
    const cases = [
      ['http://user@127.0.0.1:1/', '?board: a board\'s address holds no login'],
      [nobody, `this session is not ranked on the board ${nobody.replace(/\/$/, '')}: it could not make a player`],
      [`http://127.0.0.1:${silent.address().port}/`, 'did not answer within 1500 ms'],
    ];
    try {
      for (const [address, says] of cases) {
        await withGame(server.url, {query: `?board=${encodeURIComponent(address)}`}, async (game) => {
          const over = await missPotion(game);
          assert.equal(over.state, 'gameover', address);
          const warnings = game.messages.filter((m) => m.startsWith('warning: qwel: '));
          assert.ok(warnings.some((w) => w.includes(says)), `${address}: ${warnings.join('\n')}`);
          assert.equal(warnings.filter((w) => /not ranked|\?board/.test(w)).length, 1, warnings.join('\n'));
          assert.deepEqual(queued(await boardEntries(game)), [], 'nothing queued for an unranked session');
        });
      }
    } finally {
      silent.close();
    }
  });
});
