// A private X server for a browser that needs a display (WebGL in Firefox
// and WebKitGTK comes only with one): Xvfb on a display number it picks
// itself (-displayfd), large enough for any window a test opens.
'use strict';

const {start, stop} = require('./helpers');

async function startXvfb({width = 2600, height = 2600} = {}) {
  const child = start('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp',
                               '-noreset', '-ac'], {extraFds: 1, output: true});
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not start in 20 s')), 20000);
    child.stdio[3].on('data', (d) => {
      text += d;
      if (!text.includes('\n')) return;
      clearTimeout(timer);
      resolve(`:${text.trim()}`);
    });
    child.ended.then(({code, signal}) => { clearTimeout(timer); reject(new Error(`Xvfb ended (${code ?? signal})`)); });
  });
  return {display, child, stop: () => stop(child)};
}

module.exports = {startXvfb};
