// The browser engines the web tests run in, behind one driver interface,
// so that each test is written once and runs in every engine a phone uses:
//   chromium  Debian's chromium, headless, through playwright-core (Blink)
//   webkit    WebKitGTK's MiniBrowser through WebKitWebDriver (W3C WebDriver)
//   firefox   Firefox ESR over WebDriver BiDi (Gecko)
// QWEL_ENGINE names the engine of a run (chromium unless it says).
//
// An engine:
//   name, has: what it can do beyond the common part (below)
//   open({width, height, scale, initScripts, webShare, touch}) -> a tab: a
//     fresh profile (no cache, no storage, no service worker) showing a page
//     of width x height CSS pixels at `scale` device pixels each; initScripts
//     run in every page it loads before the page's own scripts; touch:
//     false makes it a desktop's page (where the engine tells them apart)
//   programs(): [{name, pid}], the processes it started that a test may
//     end to see the run fail (its browser or driver, the display)
//   close()
//   A browser or driver that ends before close() fails every command of
//   the engine at once (pending ones too) with an EngineGone that says
//   which program ended and how: never a wait that runs to its timeout.
// A tab:
//   goto(url, {wait}) (wait: 'load', the default, or 'commit'), reload()
//   eval(expression): its value (a promise's result), read as no user
//     gesture would: never a user activation, so a read unlocks no sound
//   down(x, y, {mouse}), up({mouse}): a finger (a touch where the engine's
//     driver makes one, else the mouse's main button; the mouse's always
//     with mouse: true) down at CSS pixel (x, y) of the viewport, and
//     lifted, each sent now; key(name): a key pressed and released
//     ('Escape', ' ')
//   shot(selector): a PNG of the element (or, without one, of the whole
//     page) in device pixels
//   messages: what the page wrote to the console, 'TYPE: TEXT'
//   (TYPE: log, info, warning, error, debug); errors: its uncaught errors
//   allowClipboard(): lets the page write the clipboard (where the engine
//     asks); clipboard(): the text on the clipboard
//   offline(on): the engine's own offline switch (has.offline); where it
//     has none a test stops the server, which is what offline is to a page
//   close()
// has:
//   stamps       touches sent with a planned event timeStamp (tab.touch)
//   touch        down() and up() make touch events (not the mouse's)
//   multiTouch   tab.touches(): several fingers at once
//   touchCancel  tab.touch('touchCancel', ...)
//   sensors, throttle  the DevTools protocol's sensor and network emulation (tab.cdp)
//   offline      tab.offline()
//   webShare     navigator.share of the engine's own (open({webShare: true}))
//   coarsePointer  CSS sees a phone's finger (pointer: coarse), not a desktop's mouse
'use strict';

const ENGINES = ['chromium', 'webkit', 'firefox'];

// The engine's browser or driver ended under the test (crashed, killed).
class EngineGone extends Error {}

// Calls fail(EngineGone) if `child` (one of helpers.start's) ends before
// the test stops it, saying how it ended and what it last wrote.
function whenGone(child, what, fail) {
  child.ended.then(({code, signal}) => {
    if (child.stopping) return;
    const how = signal ? `by ${signal}` : `with exit code ${code}`;
    const tail = child.text.split('\n').map((l) => l.trim()).filter(Boolean).slice(-12).join('\n  ');
    fail(new EngineGone(`${what} ended ${how} while the test was running${tail ? `; its last output:\n  ${tail}` : ''}`));
  });
}

function engineName() {
  const name = process.env.QWEL_ENGINE || 'chromium';
  if (!ENGINES.includes(name)) throw new Error(`QWEL_ENGINE=${name}: not one of ${ENGINES.join(', ')}`);
  return name;
}

// What the run's engine can do, known before it starts.
const has = () => require(`./${engineName()}`).HAS;

// A test's options that skip it where the engine lacks `feature`, saying why.
const needs = (feature, why) => ({skip: has()[feature] ? false : `${engineName()}: ${why}`});

let launched = null;
// The run's engine, started at its first use.
function engine() {
  if (!launched) launched = require(`./${engineName()}`).launch();
  return launched;
}

async function closeEngine() {
  if (!launched) return;
  const e = launched;
  launched = null;
  await (await e).close();
}

// The parts of a script run before the page's own: each in its own scope,
// so that two may declare the same names.
const scoped = (script) => `(() => {\n${script}\n})();`;

module.exports = {ENGINES, EngineGone, whenGone, engineName, has, needs, engine, closeEngine, scoped};
