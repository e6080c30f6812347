// What the two WebDriver engines share: a page's value carried back as
// JSON text (so that it comes back as the DevTools protocol's returnByValue
// gives it, whatever the protocol's own serialisation), the action lists of
// a pointer and of a key, and the page's own record of its errors.
'use strict';

// An expression whose value is the JSON text of `expression`'s (awaited).
const asJson = (expression) => `(async () => { const v = await (${expression}
); return v === undefined ? 'undefined' : JSON.stringify(v); })()`;

function fromJson(result) {
  const text = result.type === 'string' ? result.value : result;
  if (text === 'undefined' || text === undefined) return undefined;
  return JSON.parse(text);
}

// An input source's action list: a pointer of `type` (touch, mouse).
const pointer = (type, actions) => ({type: 'pointer', id: type === 'touch' ? 'finger' : 'mouse',
                                     parameters: {pointerType: type}, actions});
const moveTo = (x, y) => ({type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0, origin: 'viewport'});

const KEYS = {Escape: '\uE00C', ' ': ' ', ArrowLeft: '\uE012', ArrowRight: '\uE014'};
function keyPress(name) {
  const value = KEYS[name] || name;
  return {type: 'key', id: 'keyboard', actions: [{type: 'keyDown', value}, {type: 'keyUp', value}]};
}

// A page script's listeners of its uncaught errors and unhandled
// rejections, each handed to `report` as a text (what Chromium's
// pageerror gives): the message, then the stack.
const pageErrors = (report) => `{
  const text = (e) => (e instanceof Error ? e.name + ': ' + e.message + '\\n' + e.stack : String(e));
  window.addEventListener('error', (e) => ${report}(e.error != null ? text(e.error) : String(e.message)));
  window.addEventListener('unhandledrejection', (e) => ${report}('unhandled rejection: ' + text(e.reason)));
}`;

module.exports = {asJson, fromJson, pointer, moveTo, keyPress, pageErrors};
