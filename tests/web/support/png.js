// Reads the PNG files the tests compare (the atlas, the page's screenshots,
// a shared picture, the palette icons): 8-bit greyscale, RGB, RGBA and
// palette, with or without alpha, not interlaced. Returns {width, height, rgba} with 4 bytes a pixel.
'use strict';

const zlib = require('node:zlib');

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function header(buf) {
  if (buf.length < 33 || !buf.subarray(0, 8).equals(SIGNATURE) || buf.toString('latin1', 12, 16) !== 'IHDR')
    throw new Error('not a PNG file');
  return {width: buf.readUInt32BE(16), height: buf.readUInt32BE(20), depth: buf[24], colour: buf[25],
          interlace: buf[28]};
}

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function decode(buf) {
  const h = header(buf);
  const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[h.colour];
  if (h.depth !== 8 || !channels || h.interlace !== 0)
    throw new Error(`unsupported PNG (depth ${h.depth}, colour type ${h.colour}, interlace ${h.interlace})`);
  const parts = [];
  let palette = null, opacity = null;
  for (let at = 8; at + 8 <= buf.length;) {
    const length = buf.readUInt32BE(at), type = buf.toString('latin1', at + 4, at + 8);
    if (type === 'IDAT') parts.push(buf.subarray(at + 8, at + 8 + length));
    if (type === 'PLTE') palette = buf.subarray(at + 8, at + 8 + length);
    if (type === 'tRNS') opacity = buf.subarray(at + 8, at + 8 + length);
    if (type === 'IEND') break;
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(parts));
  const stride = h.width * channels;
  if (raw.length < (stride + 1) * h.height) throw new Error('PNG data cut short');
  const px = Buffer.alloc(stride * h.height);
  for (let y = 0; y < h.height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = y * (stride + 1) + 1, row = y * stride, up = row - stride;
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? px[row + x - channels] : 0;
      const b = y > 0 ? px[up + x] : 0;
      const c = x >= channels && y > 0 ? px[up + x - channels] : 0;
      const v = raw[src + x];
      const pred = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      if (pred === undefined) throw new Error(`bad PNG row filter ${filter}`);
      px[row + x] = (v + pred) & 255;
    }
  }
  const rgba = Buffer.alloc(h.width * h.height * 4);
  if (h.colour === 3) {
    if (!palette) throw new Error('palette PNG without a palette');
    for (let i = 0; i < h.width * h.height; ++i) {
      const k = px[i];
      if (3 * k + 2 >= palette.length) throw new Error(`PNG palette index ${k} out of range`);
      palette.copy(rgba, i * 4, 3 * k, 3 * k + 3);
      rgba[i * 4 + 3] = opacity && k < opacity.length ? opacity[k] : 255;
    }
    return {width: h.width, height: h.height, rgba};
  }
  for (let i = 0, j = 0; i < h.width * h.height; ++i, j += channels) {
    const grey = channels <= 2;
    rgba[i * 4] = px[j];
    rgba[i * 4 + 1] = grey ? px[j] : px[j + 1];
    rgba[i * 4 + 2] = grey ? px[j] : px[j + 2];
    rgba[i * 4 + 3] = channels === 4 ? px[j + 3] : channels === 2 ? px[j + 1] : 255;
  }
  return {width: h.width, height: h.height, rgba};
}

module.exports = {decode, header};
