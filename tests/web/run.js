// Runs the web build's end-to-end tests named on the command line in one
// process and one chromium, which closes when they end or the run is
// stopped:   node tests/web/run.js game.test.js pwa.test.js ...
// QWEL_WEB_DIR (build/web), QWEL_ASSET_DIR (build/assets) and QWEL_SIM
// (qwel-sim) say what to test; CTest sets them.
'use strict';

const path = require('node:path');
const {after} = require('node:test');
const {closeBrowser} = require('./support/browser');

after(() => closeBrowser());
for (const signal of ['SIGINT', 'SIGTERM'])
  process.on(signal, () => { closeBrowser().finally(() => process.exit(1)); });

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error('usage: node run.js TEST.js...');
  process.exit(2);
}
try {
  require('./support/web_dir').dir();
} catch (e) {
  console.error(`web tests: ${e.message}`);
  process.exit(1);
}
for (const f of files) require(path.resolve(__dirname, f));
