// What the tests check of a frame the page drew, against the art and the state.
'use strict';

const assert = require('node:assert/strict');
const art = require('./art');
const web = require('./web_dir');

let sceneCache;
function scene() { return sceneCache || (sceneCache = art.loadScene(web.assetDir())); }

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

// Mean absolute difference of two frames' colour channels (in 1/255) over
// a stage rectangle.
function meanDifference(a, b, {x, y, w, h}) {
  let sum = 0, n = 0;
  for (let sy = y; sy < y + h; sy += 1)
    for (let sx = x; sx < x + w; sx += 1) {
      const p = a.at({x: sx, y: sy}), q = b.at({x: sx, y: sy});
      if (!p || !q) continue;
      for (let k = 0; k < 3; ++k) sum += Math.abs(p[k] - q[k]);
      n += 3;
    }
  assert.ok(n > 0, 'the rectangle lies off the frame');
  return sum / n;
}

module.exports = {scene, expectArt, meanDifference};
