// Playing the game in a page as a player would, with touches planned
// against qwel-sim's measure of the glass's fill: a completed potion, a
// missed one, a new game.
'use strict';

const assert = require('node:assert/strict');
const sim = require('./sim');
const {LateTouch, OffAim} = require('./browser');

// How near its plan a pour must be: stamps reach the page in 0.1 ms steps
// and the test's reading of the game clock is as coarse; a touch that came
// too late is run tens of milliseconds off.
const ON_TIME = 0.5;

// Where a press on the stage meets no button (qwel-sim's `press`).
const FREE = {x: 320, y: 480};
// After a planned instant, frames enough for the page to have run it.
const SETTLE = 200;

const consoleTexts = (lines) => lines.filter((l) => / console: /.test(l)).map((l) => l.replace(/^\S+ console: /, ''));

// The game's last pour (its DOWN and UP lines).
async function lastPour(game) {
  const lines = sim.parseLines(await game.lines()).filter((l) => l.kind === 'console');
  const down = lines.filter((l) => l.text === 'DOWN').at(-1), up = lines.filter((l) => l.text === 'UP').at(-1);
  assert.ok(down && up, 'a pour should print DOWN and UP');
  return {down: down.t, up: up.t};
}

// The last pour must be at the planned instants where touches are
// stamped (a touch that reached the page after its stamp would be run
// late, at the game's present); elsewhere at the instants the page
// stamped its events, each to the microsecond. Returns the pour.
async function expectPour(game, at, hold) {
  const pour = await lastPour(game);
  const touches = await game.eval('__touches');
  if (!game.has.stamps) {
    const origin = await game.eval('qwel.origin');
    const events = touches.slice(-2);
    const [pressed, lifted] = events.map((t) => t.stamp - origin);
    const what = `poured ${pour.down} to ${pour.up}, the events stamped ${pressed} and ${lifted}`;
    [pour.down, pour.up].forEach((t, i) => {
      const e = events[i], stamp = e.stamp - origin;
      if (Math.abs(t - stamp) <= 0.001) return;
      // Where an event reached the page after a frame past its stamp, the
      // game ran it at its present, as it should (the browser was slow).
      if (t > stamp && t <= e.came - origin + 1)
        throw new LateTouch(`${what}: the ${e.type} reached the page ${(e.came - e.stamp).toFixed(1)} ms after its stamp, the game past it`);
      assert.fail(what);
    });
    return pour;
  }
  if (Math.abs(pour.down - at) <= ON_TIME && Math.abs(pour.up - (at + hold)) <= ON_TIME) return pour;
  const late = touches.filter((t) => t.came > t.stamp);
  const what = `planned ${at} to ${at + hold}, poured ${pour.down} to ${pour.up}`;
  if (late.length) throw new LateTouch(`${what}: a ${late[0].type} came ${(late[0].came - late[0].stamp).toFixed(0)} ms after its stamp`);
  assert.fail(`${what}, though every touch came before its stamp: ${JSON.stringify(touches)}`);
}

// Where the lift is sent in real time it may come tens of ms off its aim:
// a pour that left the band `b` it aimed at (with a few ms to spare), the
// glass having been poured `poured` ms before, is no fault of the page's.
function expectAimed(game, pour, curve, b, poured) {
  if (game.has.stamps) return;
  // A band that reaches past the full glass ends there.
  const timeFor = (level) => { try { return curve.timeFor(level); } catch { return Infinity; } };
  const held = pour.up - pour.down, margin = 4;
  const from = timeFor(b.y) - poured, to = timeFor(b.y + b.height) - poured;
  if (held < from + margin || held > to - margin)
    throw new OffAim(`held ${held.toFixed(1)} ms, off the band's ${from.toFixed(1)} to ${to.toFixed(1)} ms`);
}

function waitReady(game) {
  return game.waitState((s) => s.state === 'ready', {what: 'a potion ready to pour'});
}

// Pours the glass waiting for a press up to the middle of band `band`, the
// potion having been poured `poured` ms so far; returns the state after
// the release and the press time poured in all.
async function pourToBand(game, s, band) {
  const curve = sim.fillCurve(s.kind);
  const b = s.elements[`pozione.livello${band}`];
  assert.ok(b.visible, `band ${band} should be showing`);
  const target = curve.timeFor(b.y + b.height / 2);
  const poured = band === 1 ? 0 : curve.timeFor(s.level);
  const ups = await game.count('UP');
  const at = await game.ahead(), hold = target - poured;
  await game.tap(at, hold, FREE);
  await game.waitCount('UP', ups + 1);
  expectAimed(game, await expectPour(game, at, hold), curve, b, poured);
  return game.state();
}

// Pours the glass that is ready band by band, each press released when the
// level stands at the band's middle, until the potion is complete.
async function completePotion(game) {
  let s = await waitReady(game);
  const score = s.punteggio, bands = s.numLivelli;
  for (let band = 1; band <= bands; ++band) {
    s = await pourToBand(game, s, band);
    if (band < bands)
      assert.equal(s.state, 'between', `band ${band} should be met: ${JSON.stringify({level: s.level, lines: await game.lines()})}`);
  }
  return game.waitState((t) => t.punteggio === score + 1, {what: 'the potion scored'});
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

module.exports = {FREE, SETTLE, consoleTexts, lastPour, expectPour, expectAimed, waitReady, pourToBand, completePotion, missPotion};
