#!/usr/bin/env node
// Ways of getting the page's atlas into a WebGL texture, timed side by side
// in one run of headless chromium (software WebGL), on the build's largest
// phone class: the bands decoded by 1, 2 or 4 workers, as ImageBitmaps or
// as premultiplied pixels (read from a 2D canvas, or WebCodecs' decoder's
// frame), and uploaded into a texture allocated with
// texImage2D(null) then filled band by band with texSubImage2D. Prints, per
// way, min / median / max of RUNS fresh pages: the decode (from the bands'
// bytes in hand to the last band decoded), the allocation and the upload
// (both on the page's thread).
// Usage: node bench/web/atlas_paths.js [--runs N] [WEB_DIR]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const {serve} = require('../../tests/web/support/server');
const {browser, closeBrowser, PLAYWRIGHT_PHONE: PHONE} = require('../../tests/web/support/browser');
const {commandLine} = require('./command_line');

const {runs, webDir} = commandLine('atlas_paths', 5);

// Runs in the page: decodes the bands with `workers` workers handing back
// `kind` ('bitmap' or 'pixels'), then allocates and fills the texture.
const probe = async ({list, workers, kind, padTo}) => {
  const now = () => performance.now();
  const source = `self.onmessage = async (e) => {
    const { id, bytes, kind } = e.data;
    const options = { premultiplyAlpha: 'premultiply', colorSpaceConversion: 'none' };
    if (kind === 'frame') {
      const decoder = new ImageDecoder({ data: bytes, type: 'image/webp', premultiplyAlpha: 'premultiply', colorSpaceConversion: 'none' });
      const { image } = await decoder.decode();
      const pixels = new Uint8Array(image.allocationSize({ format: 'RGBA' }));
      await image.copyTo(pixels, { format: 'RGBA' });
      const width = image.displayWidth, height = image.displayHeight;
      image.close();
      self.postMessage({ id, pixels, width, height }, [pixels.buffer]);
      return;
    }
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/webp' }), options);
    if (kind === 'bitmap') { self.postMessage({ id, bitmap }, [bitmap]); return; }
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const d = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    for (let i = 0; i < d.length; i += 4) {
      const a = d[i + 3];
      if (a !== 255) { d[i] = (d[i] * a + 127) / 255 | 0; d[i + 1] = (d[i + 1] * a + 127) / 255 | 0; d[i + 2] = (d[i + 2] * a + 127) / 255 | 0; }
    }
    self.postMessage({ id, pixels: d, width: bitmap.width, height: bitmap.height }, [d.buffer]);
  };`;
  const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
  const pool = Array.from({length: workers}, () => new Worker(url));
  const level = list.levels[0];
  const bytes = await Promise.all(level.bands.map(async (b) => new Uint8Array(await (await fetch('/assets/' + b.file)).arrayBuffer())));
  const t0 = now();
  // Band i goes to worker i mod N; each answer names its band.
  const decoded = await new Promise((resolve) => {
    const out = [];
    let left = bytes.length;
    pool.forEach((w) => { w.onmessage = (e) => { out[e.data.id] = e.data; if (--left === 0) resolve(out); }; });
    bytes.forEach((b, id) => pool[id % workers].postMessage({id, bytes: b, kind}));
  });
  const t1 = now();
  const canvas = document.createElement('canvas');
  canvas.width = 720;
  canvas.height = 1280;
  const gl = canvas.getContext('webgl', {alpha: false, depth: false, stencil: false, antialias: false});
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  const texW = padTo ? padTo : level.width, texH = padTo ? padTo : level.height;
  const t2 = now();
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, texW, texH, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  gl.finish();
  const t3 = now();
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
  for (let i = 0; i < decoded.length; ++i) {
    const d = decoded[i], y = level.bands[i].y;
    if (d.bitmap) gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, y, gl.RGBA, gl.UNSIGNED_BYTE, d.bitmap);
    else gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, y, d.width, d.height, gl.RGBA, gl.UNSIGNED_BYTE, d.pixels);
  }
  gl.finish();
  const t4 = now();
  pool.forEach((w) => w.terminate());
  return {decode: t1 - t0, allocate: t3 - t2, upload: t4 - t3};
};

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b), m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const spread = (xs) => `${Math.min(...xs).toFixed(1)} / ${median(xs).toFixed(1)} / ${Math.max(...xs).toFixed(1)}`;

async function main() {
  const scene = JSON.parse(fs.readFileSync(path.join(webDir, 'assets', 'scene.json'), 'utf8'));
  // The class a 360-point phone at twice its points asks for (1.125 pixels per unit).
  const classes = [...scene.atlas.textures].sort((a, b) => a.scale - b.scale);
  const phone = classes.find((c) => c.scale >= 720 / 640) || classes[classes.length - 1];
  const stem = phone.file.replace(/\.tex$/, '');
  const list = JSON.parse(fs.readFileSync(path.join(webDir, 'assets', stem + '.json'), 'utf8'));
  const l0 = list.levels[0];
  const pot = (v) => 2 ** Math.ceil(Math.log2(v));
  const game = await serve(webDir);
  const ways = [];
  for (const kind of ['bitmap', 'pixels', 'frame'])
    for (const workers of [1, 2, 4]) ways.push({kind, workers, padTo: 0});
  ways.push({kind: 'bitmap', workers: 4, padTo: pot(Math.max(l0.width, l0.height))});
  ways.push({kind: 'pixels', workers: 4, padTo: pot(Math.max(l0.width, l0.height))});
  const results = ways.map(() => ({decode: [], allocate: [], upload: []}));
  try {
    console.log(`${stem}: level 0 ${l0.width} x ${l0.height} in ${l0.bands.length} bands; min / median / max ms of ${runs}`);
    for (let r = 0; r < runs; ++r) {
      for (let i = 0; i < ways.length; ++i) {
        const context = await (await browser()).newContext({...PHONE});
        try {
          const page = await context.newPage();
          await page.goto(game.url + 'assets/scene.json');
          const t = await page.evaluate(probe, {list, ...ways[i]});
          for (const k of Object.keys(t)) results[i][k].push(t[k]);
        } finally {
          await context.close();
        }
      }
    }
    for (let i = 0; i < ways.length; ++i) {
      const w = ways[i], t = results[i];
      const tex = w.padTo ? `${w.padTo} x ${w.padTo}` : 'level size';
      console.log(`  ${w.kind.padEnd(6)} ${w.workers} worker(s), texture ${tex.padEnd(11)}  decode ${spread(t.decode)}` +
                  `  allocate ${spread(t.allocate)}  upload ${spread(t.upload)}`);
    }
  } finally {
    await closeBrowser();
    await game.stop();
  }
}

main().catch((e) => {
  console.error(`atlas_paths: ${e.stack || e.message}`);
  closeBrowser().finally(() => process.exit(1));
});
