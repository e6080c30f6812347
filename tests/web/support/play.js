// Playing the game in a page as a player would, with touches planned
// against qwel-sim's measure of the glass's fill: a completed potion, a
// missed one, a new game.
'use strict';

const assert = require('node:assert/strict');
const sim = require('./sim');

// Where a press on the stage meets no button (qwel-sim's `press`).
const FREE = {x: 320, y: 480};
// After a planned instant, frames enough for the page to have run it.
const SETTLE = 200;

const consoleTexts = (lines) => lines.filter((l) => / console: /.test(l)).map((l) => l.replace(/^\S+ console: /, ''));

function waitReady(game) {
  return game.waitState((s) => s.state === 'ready', {what: 'a potion ready to pour'});
}

// Pours the glass that is ready band by band, each press released when the
// level stands at the band's middle, until the potion is complete.
async function completePotion(game) {
  let s = await waitReady(game);
  const score = s.punteggio;
  const curve = sim.fillCurve(s.kind);
  let poured = 0;  // the potion's summed press time so far
  for (let band = 1; band <= s.numLivelli; ++band) {
    const b = s.elements[`pozione.livello${band}`];
    assert.ok(b.visible, `band ${band} should be showing`);
    const target = curve.timeFor(b.y + b.height / 2);
    const ups = await game.count('UP');
    const at = await game.ahead();
    await game.tap(at, target - poured, FREE);
    poured = target;
    await game.waitCount('UP', ups + 1);
    s = await game.state();
    if (band < s.numLivelli) assert.equal(s.state, 'between', `band ${band} should be met`);
  }
  s = await game.waitState((t) => t.punteggio === score + 1, {what: 'the potion scored'});
  return s;
}

// Taps the glass waiting for a press so briefly that its next band is
// missed, and waits for the new-game button to stand on the table.
async function missPotion(game) {
  await game.waitState((s) => s.state === 'ready' || s.state === 'between', {what: 'a glass waiting for a press'});
  const ups = await game.count('UP');
  await game.tap(await game.ahead(), 20, FREE);
  await game.waitCount('UP', ups + 1);
  return game.waitState((s) => s.state === 'gameover' && s.elements.cmdNuovo.y === s.elements.tavolo.y,
                        {what: 'the new-game button on the table'});
}

module.exports = {FREE, SETTLE, consoleTexts, waitReady, completePotion, missPotion};
