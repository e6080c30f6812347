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

// A palette picture the build made from a full-colour one keeps it: a small
// mean error over every channel, and few values far off (a band across a
// soft glow would put many there).
function expectCloseToDrawn(got, drawn, what) {
  assert.deepEqual([got.width, got.height], [drawn.width, drawn.height], `${what}: its size`);
  let sum = 0, far = 0;
  for (let i = 0; i < drawn.rgba.length; ++i) {
    const d = Math.abs(drawn.rgba[i] - got.rgba[i]);
    sum += d;
    if (d > 8) ++far;
  }
  const mean = sum / drawn.rgba.length, farShare = far / drawn.rgba.length;
  assert.ok(mean <= 1, `${what}: mean error ${mean.toFixed(2)}/255`);
  assert.ok(farShare <= 0.01, `${what}: ${(100 * farShare).toFixed(2)}% of its values more than 8/255 off`);
}

module.exports = {scene, expectArt, meanDifference, expectCloseToDrawn};
