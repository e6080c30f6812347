// The sound worker: renders the game's effects with qwel-sounds.wasm, off
// the page's thread, and posts each one's samples as soon as it is done.
// The page sends the names it wants and the module's bytes ({names, module});
// the worker answers
//   {type: 'sound', name, rate, samples, ms}  samples: a Float32Array (transferred), ms: its render time
//   {type: 'failed', name?, why}              one effect, or (no name) the module itself
//   {type: 'done'}
'use strict';

// The sound a player hears first goes first: the pour (every game starts
// with one), the chime of a completed potion, the moustache's twitch,
// then the laughs and the sighs a game over brings.
const ORDER = ['riempimento', 'hit', '_baffi', '_risata1', '_risata2', '_risata3', '_risata4', '_risata5',
               '_sospiro1', '_sospiro2', '_sospiro3', '_sospiro4', '_sospiro5'];
const rank = (name) => (ORDER.includes(name) ? ORDER.indexOf(name) : ORDER.length);

// The module runs without a host: whatever it imports (the C library's
// exit and console, never reached by a render) fails loudly if called.
function importsOf(module) {
  const imports = {};
  for (const {module: from, name, kind} of WebAssembly.Module.imports(module)) {
    if (kind !== 'function') continue;
    imports[from] = imports[from] || {};
    imports[from][name] = name === 'emscripten_notify_memory_growth' ? () => {} : () => {
      throw new Error('qwel-sounds.wasm called ' + from + '.' + name);
    };
  }
  return imports;
}

async function instantiate(bytes) {
  const module = await WebAssembly.compile(bytes);
  const instance = await WebAssembly.instantiate(module, importsOf(module));
  if (instance.exports._initialize) instance.exports._initialize();
  return instance.exports;
}

function renderOne(wasm, name) {
  const at = wasm.name();
  const bytes = new TextEncoder().encode(name);
  if (bytes.length >= 32) throw new Error('no effect is called ' + name);
  const heap = new Uint8Array(wasm.memory.buffer);
  heap.fill(0, at, at + 32);
  heap.set(bytes, at);
  const began = performance.now();
  const frames = wasm.render();
  const ms = performance.now() - began;
  if (frames <= 0) throw new Error('no effect is called ' + name);
  // A copy: the module's memory is not ours to hand over.
  const samples = new Float32Array(wasm.memory.buffer, wasm.samples(), frames).slice();
  return {samples, ms};
}

self.onmessage = async (event) => {
  const names = Array.isArray(event.data && event.data.names) ? event.data.names.filter((n) => typeof n === 'string') : [];
  let wasm;
  try {
    wasm = await instantiate(event.data.module);
  } catch (e) {
    self.postMessage({type: 'failed', why: e.message});
    return;
  }
  for (const name of names.slice().sort((a, b) => rank(a) - rank(b))) {
    try {
      const {samples, ms} = renderOne(wasm, name);
      self.postMessage({type: 'sound', name, rate: wasm.rate(), samples, ms}, [samples.buffer]);
    } catch (e) {
      self.postMessage({type: 'failed', name, why: e.message});
    }
  }
  self.postMessage({type: 'done'});
};
