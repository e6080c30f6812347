// The designed art as the tests see it: the baked scene description and its
// atlas, elements' places from a state line, where the stage sits on a
// canvas, and a frame checked against the art (the desktop window tests'
// comparison: over a grid of a sprite's raster, wherever the art is even so
// that filtering cannot change it, the frame must show the atlas's colour
// where the state and the stage's fitting put it).
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const png = require('./png');

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
const affine = {
  compose(x, y, rotationDeg, sx, sy) {
    const r = rotationDeg * Math.PI / 180, cs = Math.cos(r), sn = Math.sin(r);
    return {a: cs * sx, b: sn * sx, c: -sn * sy, d: cs * sy, tx: x, ty: y};
  },
  // outer after inner
  then(m, o) {
    return {a: o.a * m.a + o.c * m.b, b: o.b * m.a + o.d * m.b, c: o.a * m.c + o.c * m.d, d: o.b * m.c + o.d * m.d,
            tx: o.a * m.tx + o.c * m.ty + o.tx, ty: o.b * m.tx + o.d * m.ty + o.ty};
  },
  apply(m, p) { return {x: m.a * p.x + m.c * p.y + m.tx, y: m.b * p.x + m.d * p.y + m.ty}; },
};

function unite(r, o) {
  if (!r || r.w <= 0 || r.h <= 0) return o;
  if (!o || o.w <= 0 || o.h <= 0) return r;
  const x0 = Math.min(r.x, o.x), y0 = Math.min(r.y, o.y);
  return {x: x0, y: y0, w: Math.max(r.x + r.w, o.x + o.w) - x0, h: Math.max(r.y + r.h, o.y + o.h) - y0};
}

function transformBounds(m, r) {
  const p = [[r.x, r.y], [r.x + r.w, r.y], [r.x, r.y + r.h], [r.x + r.w, r.y + r.h]].map(([x, y]) => affine.apply(m, {x, y}));
  const xs = p.map((q) => q.x), ys = p.map((q) => q.y);
  return {x: Math.min(...xs), y: Math.min(...ys), w: Math.max(...xs) - Math.min(...xs), h: Math.max(...ys) - Math.min(...ys)};
}

const rect = ([x, y, w, h]) => ({x, y, w, h});

// Elements by dotted path, with their sprites and natural bounds (the art of
// their first pose and their children's, as the runtime measures them).
function loadScene(assetDir) {
  const json = JSON.parse(fs.readFileSync(path.join(assetDir, 'scene.json'), 'utf8'));
  const elements = new Map();
  const walk = (node, p) => {
    const e = {name: node.name, design: node, sprites: [], children: []};
    for (const item of node.items) {
      if (item.sprite) e.sprites.push({pose: item.sprite.pose, rect: rect(item.sprite.rect),
                                       bounds: rect(item.sprite.bounds), uv: rect(item.sprite.uv)});
      else e.children.push(walk(item.element, p ? `${p}.${item.element.name}` : item.element.name));
    }
    let bounds = null;
    for (const s of e.sprites) if (s.pose === 0 || s.pose === 1) bounds = unite(bounds, s.bounds);
    for (const c of e.children) {
      const d = c.design;
      bounds = unite(bounds, transformBounds(affine.compose(d.x, d.y, d.rotation, d.scaleX, d.scaleY), c.bounds));
    }
    e.bounds = bounds || {x: 0, y: 0, w: 0, h: 0};
    if (p) elements.set(p, e);
    return e;
  };
  walk(json.root, '');
  let atlas = null;
  return {
    json,
    element(p) {
      const e = elements.get(p);
      if (!e) throw new Error(`the scene has no element ${p}`);
      return e;
    },
    // The straight art at the scene's pixel scale, read once.
    atlas() {
      if (!atlas) atlas = png.decode(fs.readFileSync(path.join(assetDir, json.atlas.image)));
      return atlas;
    },
  };
}

// An element's transform to the stage from a state line: its place in every
// ancestor, with the design's horizontal scale (a state line has none).
function worldOf(scene, state, p) {
  let m = {a: 1, b: 0, c: 0, d: 1, tx: 0, ty: 0};
  const names = p.split('.');
  for (let i = names.length; i >= 1; --i) {
    const q = names.slice(0, i).join('.');
    const s = state.elements[q];
    if (!s) throw new Error(`the state has no element ${q}`);
    m = affine.then(m, affine.compose(s.x, s.y, s.rotation, scene.element(q).design.scaleX, s.scaleY));
  }
  return m;
}

// The stage point a script's `press NAME` aims at: the centre of its art.
function centreOf(scene, state, p) {
  const b = scene.element(p).bounds;
  return affine.apply(worldOf(scene, state, p), {x: b.x + b.w / 2, y: b.y + b.h / 2});
}

// Where the 640 x 960 stage sits on a W x H pixel screen, aligned to the bottom.
function stageFit(w, h) {
  if (h > 1.5 * w) return {scale: w / 640, offsetX: 0, offsetY: h - 960 * (w / 640)};
  return {scale: h / 960, offsetX: (w - 640 * (h / 960)) / 2, offsetY: 0};
}
const toScreen = (fit, p) => ({x: p.x * fit.scale + fit.offsetX, y: p.y * fit.scale + fit.offsetY});

// A decoded frame with the stage fitted to its size.
function frame(image) {
  const fit = stageFit(image.width, image.height);
  return {
    image, fit,
    at(stage) {
      const p = toScreen(fit, stage);
      const x = Math.round(p.x), y = Math.round(p.y);
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) return null;
      const i = (y * image.width + x) * 4;
      return [image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]];
    },
  };
}

const near = (got, want, tolerance) => got !== null && got.every((v, k) => Math.abs(v - want[k]) <= tolerance);
const rgbOf = (c) => [(c >> 16) & 255, (c >> 8) & 255, c & 255];

// Grid points of a sprite where the art is even and opaque, and how many of
// them the frame shows in the atlas's colour at the place `world` puts them.
function compareArt(frm, atlas, world, sprite, {covered} = {}) {
  const texel = (u, v) => {
    const i = (v * atlas.width + u) * 4;
    return [atlas.rgba[i], atlas.rgba[i + 1], atlas.rgba[i + 2], atlas.rgba[i + 3]];
  };
  const s = sprite;
  const result = {even: 0, matching: 0};
  for (let ly = s.rect.y + 3; ly < s.rect.y + s.rect.h - 3; ly += 2)
    for (let lx = s.rect.x + 3; lx < s.rect.x + s.rect.w - 3; lx += 2) {
      if (covered && covered({x: lx, y: ly})) continue;
      const u = Math.trunc(s.uv.x + (lx - s.rect.x) * s.uv.w / s.rect.w);
      const v = Math.trunc(s.uv.y + (ly - s.rect.y) * s.uv.h / s.rect.h);
      const centre = texel(u, v);
      let even = centre[3] === 255;
      for (let dy = -4; dy <= 4 && even; ++dy)
        for (let dx = -4; dx <= 4 && even; ++dx) {
          const t = texel(u + dx, v + dy);
          for (let k = 0; k < 4; ++k) even = even && Math.abs(t[k] - centre[k]) <= 4;
        }
      if (!even) continue;
      ++result.even;
      if (near(frm.at(affine.apply(world, {x: lx, y: ly})), centre, 14)) ++result.matching;
    }
  return result;
}

module.exports = {affine, loadScene, worldOf, centreOf, stageFit, toScreen, frame, near, rgbOf, compareArt};
