// Runs the web build's end-to-end tests named on the command line in one
// process and one browser of the engine QWEL_ENGINE names (chromium,
// webkit, firefox; chromium unless it says), which closes when they end or
// the run is stopped:   QWEL_ENGINE=firefox node tests/web/run.js game.test.js ...
// QWEL_WEB_DIR (build/web), QWEL_ASSET_DIR (build/assets) and QWEL_SIM
// (qwel-sim) say what to test; CTest sets them.
'use strict';

const path = require('node:path');
const {after} = require('node:test');
const {closeEngine, engineName} = require('./support/engines');

after(() => closeEngine());
for (const signal of ['SIGINT', 'SIGTERM'])
  process.on(signal, () => { closeEngine().finally(() => process.exit(1)); });

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error('usage: node run.js TEST.js...');
  process.exit(2);
}
try {
  require('./support/web_dir').dir();
  engineName();
} catch (e) {
  console.error(`web tests: ${e.message}`);
  process.exit(1);
}
for (const f of files) require(path.resolve(__dirname, f));
