// The web build's smoke check: node page_smoke.js WEB_DIR QWEL_SIM [PNG].
// Serves WEB_DIR on 127.0.0.1, opens it in headless Chromium as a phone,
// and checks that the game draws its first frame, that the page's
// window.qwel answers, that a touch pours and the session's replay plays in
// qwel-sim to the same console lines, and that a script played in the page
// prints what qwel-sim prints for it on the same screen.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { Chromium, evaluate, waitFor } = require('./cdp_pipe.js');

const [webArg, qwelSim, screenshot] = process.argv.slice(2);
const webDir = path.resolve(webArg);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
                '.webp': 'image/webp', '.png': 'image/png', '.ogg': 'audio/ogg' };

function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(webDir, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(webDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let failures = 0, passes = 0;
function check(ok, what) {
  if (ok) passes++;
  else failures++;
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
}

async function main() {
  if (!fs.existsSync(path.join(webDir, 'index.html')) || !fs.existsSync(path.join(webDir, 'qwel.wasm'))) {
    console.log('FAIL there is no web build in ' + webDir + ' (make web writes it)');
    process.exit(1);
  }
  const server = await serve();
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  const browser = new Chromium();
  const timer = setTimeout(() => {
    console.log('FAIL the check took over 150 s');
    browser.close().then(() => process.exit(1));
  }, 150000);
  try {
    const tab = await browser.tab();
    // The page's console and its exceptions, to show what went wrong.
    const log = [];
    browser.on((m) => {
      if (m.method === 'Runtime.consoleAPICalled') log.push(m.params.type + ': ' + m.params.args.map((a) => a.value).join(' '));
      if (m.method === 'Runtime.exceptionThrown') log.push('exception: ' + (m.params.exceptionDetails.exception || {}).description);
    });
    process.on('exit', () => {
      if (failures > 0) console.log('the page said:\n  ' + log.slice(0, 40).map((l) => l.slice(0, 200)).join('\n  '));
    });
    await tab('Runtime.enable');
    await tab('Emulation.setDeviceMetricsOverride', { width: 360, height: 640, deviceScaleFactor: 2, mobile: true });
    await tab('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await tab('Page.navigate', { url: url + '?replay' });
    await waitFor(tab, 'document.body && (document.body.dataset.qwel === "running" || ' +
                       '!!(document.getElementById("loading") || {classList: {contains: () => false}}).classList.contains("failed"))', 20000);
    check(await evaluate(tab, 'document.body.dataset.qwel === "running"'), 'the first frame is drawn');
    check(await evaluate(tab, 'typeof qwel.firstFrameAt === "number" && qwel.firstFrameAt > 0'), 'qwel.firstFrameAt');
    const state = JSON.parse(await evaluate(tab, 'qwel.state()'));
    check(['arriving', 'ready'].includes(state.state), 'qwel.state() is the game\'s state (' + state.state + ')');
    check((await evaluate(tab, 'qwel.lines()')).includes('0 console: nuovo'), 'the console lines reach qwel.lines()');
    check(await evaluate(tab, 'document.getElementById("loading").hidden || getComputedStyle(document.getElementById("loading")).opacity === "0"'),
          'the loading screen is gone');
    check(await evaluate(tab, 'document.getElementById("replay").download === "qwel-replay.txt"'), '?replay offers the replay');

    // A pour by touch, stamped by Chromium; its replay in qwel-sim.
    await waitFor(tab, 'JSON.parse(qwel.state()).state === "ready"', 20000);
    await tab('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 180, y: 400 }] });
    await new Promise((r) => setTimeout(r, 400));
    await tab('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await waitFor(tab, 'qwel.lines().some((l) => l.endsWith(" console: UP"))', 10000);
    const [liveLines, replay] = await evaluate(tab, '[qwel.lines(), qwel.replay()]');
    const consoleOnly = (lines) => lines.filter((l) => l.includes(' console: '));
    const replayed = consoleOnly(execFileSync(qwelSim, ['-'], { input: replay }).toString().trim().split('\n'));
    check(liveLines.some((l) => l.endsWith(' console: DOWN')), 'a touch on the canvas pours');
    check(JSON.stringify(replayed) === JSON.stringify(consoleOnly(liveLines)),
          'the replay plays in qwel-sim to the page\'s console lines');

    if (screenshot) {
      const shot = await tab('Page.captureScreenshot', { format: 'png' });
      fs.writeFileSync(screenshot, Buffer.from(shot.data, 'base64'));
    }

    // The art's pictures for the phone's class (level 0's bands), each once,
    // as the page asked for them (the service worker's own fetches aside);
    // the page keeps no copy, so a lost context asks for them again while
    // the game goes on.
    const art = () => evaluate(tab, 'performance.getEntriesByType("resource").map((e) => new URL(e.name).pathname)' +
                                    '.filter((p) => p.endsWith(".webp"))');
    // 720 x 1280 draws the stage at 1.125 pixels per unit: the 1.125x class covers it.
    const first = await art();
    check(first.length > 0 && first.every((p) => /^\/assets\/atlas-1\.125x\.0\.\d+\.webp$/.test(p)) &&
          new Set(first).size === first.length,
          'the page fetches the art\'s pictures once, of the class the canvas needs (' + first.join(' ') + ')');
    await evaluate(tab, '(window.smokeLoss = document.getElementById("canvas").getContext("webgl")' +
                        '.getExtension("WEBGL_lose_context")).loseContext()');
    const lostAt = await evaluate(tab, 'qwel.now()');
    await new Promise((r) => setTimeout(r, 300));
    await evaluate(tab, 'window.smokeLoss.restoreContext()');
    let again = first;
    for (let i = 0; i < 100 && again.length < 2 * first.length; i++) {
      await new Promise((r) => setTimeout(r, 50));
      again = await art();
    }
    await new Promise((r) => setTimeout(r, 300));
    check(JSON.stringify([...again].sort()) === JSON.stringify([...first, ...first].sort()) &&
          await evaluate(tab, 'qwel.now()') > lostAt + 300 &&
          !log.some((l) => l.startsWith('exception')),
          'a restored context fetches the art again, and the clock ran meanwhile');

    // A script in the page against qwel-sim on the canvas's drawable.
    const [w, h] = await evaluate(tab, '[document.getElementById("canvas").width, document.getElementById("canvas").height]');
    const script = process.env.QWEL_SMOKE_SCRIPT || 'seed 3\nwin 2\nmiss\ndump\n';
    await evaluate(tab, 'qwel.playScript(' + JSON.stringify(script) + ')');
    const pageLines = await evaluate(tab, 'qwel.lines()');
    const simLines = execFileSync(qwelSim, ['--screen', w + 'x' + h], { input: script }).toString().trim().split('\n')
      .filter((l) => !l.includes(' call: '));
    check(JSON.stringify(pageLines) === JSON.stringify(simLines),
          'a script in the page prints qwel-sim\'s lines (' + simLines.length + ' lines)');
    if (JSON.stringify(pageLines) !== JSON.stringify(simLines)) {
      for (let i = 0; i < Math.max(pageLines.length, simLines.length); i++)
        if (pageLines[i] !== simLines[i]) {
          const a = pageLines[i] || '', b = simLines[i] || '';
          let at = 0;
          while (at < a.length && a[at] === b[at]) at++;
          const from = Math.max(0, at - 80);
          console.log('  first difference at line ' + (i + 1) + ', character ' + at + ':\n  page: ...' +
                      a.slice(from, at + 80) + '\n  sim:  ...' + b.slice(from, at + 80));
          break;
        }
    }
  } catch (e) {
    check(false, e.message);
  } finally {
    clearTimeout(timer);
    await browser.close();
    server.close();
  }
  console.log(passes + ' passed, ' + failures + ' failed');
  process.exit(failures === 0 ? 0 : 1);
}

main();
