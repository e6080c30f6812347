// What the tests check of a frame the page drew, against the art and the state.
'use strict';

const assert = require('node:assert/strict');
const art = require('./art');
const web = require('./web_dir');

let sceneCache;
function scene() { return sceneCache || (sceneCache = art.loadScene(web.assetDir())); }

// The liquid's colour (white art times its tint) up the column inside the
// glass, and not beside it.
function expectLiquid(shot, s) {
  const tint = s.elements['pozione.liquido'].tint;
  assert.equal(typeof tint, 'number', 'the liquid should be tinted');
  const want = art.rgbOf(tint);
  const level = s.elements['pozione.liquido'].height;
  assert.ok(level > 30, `a level to see: ${level}`);
  const gx = s.elements.pozione.x, gy = s.elements.pozione.y;
  let rows = 0, inside = 0, beside = 0;
  for (let h = 8; h < level - 8; h += 4, ++rows) {
    if (art.near(shot.at({x: gx - 40, y: gy - h}), want, 4)) ++inside;
    if (art.near(shot.at({x: gx - 160, y: gy - h}), want, 4) || art.near(shot.at({x: gx + 160, y: gy - h}), want, 4)) ++beside;
  }
  assert.ok(inside >= rows * 3 / 4, `the liquid's colour ${tint.toString(16)} shows in ${inside} of ${rows} rows`);
  assert.ok(beside <= rows / 10, `the liquid's colour beside the glass in ${beside} of ${rows} rows`);
}

// An element's opaque art where the state puts it: nine grid points in ten.
function expectArt(shot, s, p, {minimum = 50} = {}) {
  const sc = scene(), e = sc.element(p), pose = s.elements[p].pose;
  const world = art.worldOf(sc, s, p);
  let checked = 0;
  for (const sprite of e.sprites) {
    if (sprite.pose !== 0 && sprite.pose !== pose) continue;
    const c = art.compareArt(shot, sc.atlas(), world, sprite);
    if (c.even === 0) continue;
    checked += c.even;
    assert.ok(c.matching >= c.even * 9 / 10, `${p}: ${c.matching} of ${c.even} points show the art`);
  }
  assert.ok(checked >= minimum, `${p}: too little even art to see (${checked} points)`);
}

module.exports = {scene, expectLiquid, expectArt};
