// The web figures' command line: [--runs N] [WEB_DIR] (build/web by
// default). Exits with a message when N is not a whole number of at least 1
// or the folder holds no web build.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

function commandLine(tool, defaultRuns) {
  const args = process.argv.slice(2);
  let runs = defaultRuns;
  const runsAt = args.indexOf('--runs');
  if (runsAt >= 0) {
    runs = Number(args[runsAt + 1]);
    args.splice(runsAt, 2);
    if (!Number.isInteger(runs) || runs < 1) {
      console.error(`${tool}: --runs takes a whole number of at least 1`);
      process.exit(2);
    }
  }
  const webDir = path.resolve(args[0] || path.join(__dirname, '..', '..', 'build', 'web'));
  if (!fs.existsSync(path.join(webDir, 'index.html'))) {
    console.error(`${tool}: ${webDir} holds no web build: make web builds it`);
    process.exit(1);
  }
  return {runs, webDir};
}

module.exports = {commandLine};
