// The page against qwel-sim and the art: a session downloaded as a replay
// plays in qwel-sim to the same console lines, a script played in the page
// gives qwel-sim's state and lines, and the frames show the art where the
// state puts it.
'use strict';

const assert = require('node:assert/strict');
const {describe, test, before, after} = require('node:test');
const {serve} = require('./support/server');
const {withGame, PHONE} = require('./support/browser');
const {completePotion, missPotion, waitReady} = require('./support/play');
const {runSim, parseLines, consoleOf} = require('./support/sim');
const {expectArt} = require('./support/checks');
const art = require('./support/art');
const png = require('./support/png');
const web = require('./support/web_dir');

let server;
before(async () => { server = await serve(web.dir()); });
after(async () => { if (server) await server.stop(); });

// The instant a script's waits reach, in ms.
const endOf = (script) => script.split('\n').reduce((t, l) => {
  const m = /^\s*wait\s+([0-9.]+)/.exec(l);
  return m ? t + Number(m[1]) : t;
}, 0);

describe('replays', () => {
  test('a session downloaded from the page plays in qwel-sim to the same console lines', async () => {
    await withGame(server.url, {query: '?replay'}, async (game) => {
      await completePotion(game);
      await missPotion(game);
      // The link's own click makes its download: read where it points.
      const [name, replay] = await game.eval(`(() => { const a = document.getElementById('replay'); a.click();
        return fetch(a.href).then((r) => r.text()).then((text) => [a.download, text]); })()`);
      assert.equal(name, 'qwel-replay.txt');
      const pageLines = parseLines(await game.lines());
      const end = endOf(replay);
      const simmed = runSim(replay);
      const upTo = (lines) => consoleOf(lines.filter((l) => l.t <= end));
      const expected = upTo(pageLines);
      assert.ok(expected.some((l) => l.endsWith(' console: OK')) && expected.at(-1).endsWith(' console: perso'),
                `the page's session: ${expected.join(' | ')}`);
      assert.deepEqual(upTo(simmed), expected);
  });
  });

  test('a script played in the page gives the state and the lines qwel-sim gives', async () => {
    const script = 'seed 21\nwin 2\nmiss\nwait 1500\nagain\nwin 1\nwait 777.125\ndump\n';
    const w = PHONE.width * PHONE.scale, h = PHONE.height * PHONE.scale;
    const expected = runSim(script, ['--screen', `${w}x${h}`]).filter((l) => l.kind !== 'call');
    await withGame(server.url, {}, async (game) => {
      await game.eval(`qwel.playScript(${JSON.stringify(script)})`);
      const lines = parseLines(await game.lines()).filter((l) => l.kind !== 'call');
      const states = lines.filter((l) => l.kind === 'state');
      assert.equal(states.length, 1, 'the script dumps once');
      assert.deepEqual(JSON.parse(states[0].text), JSON.parse(expected.find((l) => l.kind === 'state').text));
      assert.deepEqual(lines.map((l) => l.line), expected.map((l) => l.line));
  });
  });
});

describe('frames', () => {
  // Phones of two densities: the frame is checked in device pixels.
  const phones = [
    ['360 x 640 at 2x', PHONE],
    ['390 x 844 at 3x', {width: 390, height: 844, scale: 3}],
  ];
  for (const [name, screen] of phones) {
    test(`on a ${name} phone the band, then the new-game button, show the art where the state puts them`, async () => {
      await withGame(server.url, {screen}, async (game) => {
        // The second potion's first band, with the glass at rest.
        await completePotion(game);
        let s = await waitReady(game);
        let shot = art.frame(png.decode(await game.shot()));
        const after = await game.state();
        assert.equal(after.elements['pozione.livello1'].y, s.elements['pozione.livello1'].y);
        assert.equal(shot.image.width, screen.width * screen.scale);
        assert.equal(shot.image.height, screen.height * screen.scale);
        expectArt(shot, after, 'pozione.livello1', {minimum: 5});

        s = await missPotion(game);
        shot = art.frame(png.decode(await game.shot()));
        expectArt(shot, await game.state(), 'cmdNuovo');
    });
    });
  }
});
