// Where the tests find the web build and the baked art it ships.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

function dir() {
  const d = process.env.QWEL_WEB_DIR;
  if (!d) throw new Error('QWEL_WEB_DIR is not set: the web build\'s folder (build/web)');
  if (!fs.existsSync(path.join(d, 'index.html')))
    throw new Error(`${d} holds no web build (no index.html): make web builds it`);
  return d;
}

function assetDir() {
  const d = process.env.QWEL_ASSET_DIR;
  if (!d) throw new Error('QWEL_ASSET_DIR is not set: the baked assets (build/assets)');
  return d;
}

// The icons as drawn, before the build wrote them to the page with a palette.
function iconDir() {
  const d = process.env.QWEL_ICON_DIR;
  if (!d) throw new Error('QWEL_ICON_DIR is not set: the full-colour icons (build/wasm/icons)');
  return d;
}

// The sources the build makes the page's files from.
const source = path.resolve(__dirname, '..', '..', '..');
const pwaSource = (name) => path.join(source, 'web', 'pwa', name);
const cmakeScript = (name) => path.join(source, 'cmake', name);

module.exports = {dir, assetDir, iconDir, pwaSource, cmakeScript};
