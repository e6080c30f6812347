// The page's contract with the program, read from the sources: every call
// from the program to the page is made in src/platform/web/page.cpp and
// names a function the page defines; every call from the page into the
// program passes web/qwel-program.js and names an export that the build
// lists and src/app/web/main.cpp makes, and every export is called.
//   node tests/web/page_contract.js SOURCE_DIR
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const {test} = require('node:test');

const root = path.resolve(process.argv[2] || path.join(__dirname, '..', '..'));
const read = (rel) => fs.readFileSync(path.join(root, rel), 'utf8');

function filesUnder(rel, pattern) {
  const out = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(path.join(root, dir), {withFileTypes: true})) {
      const child = path.join(dir, e.name);
      if (e.isDirectory()) walk(child);
      else if (pattern.test(e.name)) out.push(child);
    }
  };
  walk(rel);
  return out;
}

const all = (text, re) => [...text.matchAll(re)].map((m) => m[1]);
const sorted = (xs) => [...new Set(xs)].sort();

// The names an object literal assigned to window.NAME defines at its top level.
function members(text, name) {
  const start = text.indexOf(`window.${name} = {`);
  assert.notEqual(start, -1, `window.${name} is not defined`);
  let depth = 0, i = text.indexOf('{', start);
  const from = i;
  for (; i < text.length; ++i) {
    if (text[i] === '{') ++depth;
    else if (text[i] === '}' && --depth === 0) break;
  }
  const body = text.slice(from + 1, i);
  // Top-level members sit one indentation step inside the object.
  const indent = /\n(\s+)\S/.exec(body)[1];
  return new Set(all(body, new RegExp(`\\n${indent}(?:async\\s+|get\\s+)?(\\w+)\\s*(?:\\(|:)`, 'g')));
}

const sources = [...filesUnder('src', /\.(cpp|hpp)$/), ...filesUnder('web', /\.js$/)];
const program = read('web/qwel-program.js');
const pageScript = read('web/qwel-page.js');
const pageCalls = read('src/platform/web/page.cpp');

test('the page\'s scripts parse', () => {
  for (const file of filesUnder('web', /\.js$/)) assert.doesNotThrow(() => new vm.Script(read(file), {filename: file}), file);
});

test('only page.cpp calls the page, and only qwel-program.js calls the program', () => {
  for (const file of sources) {
    const text = read(file);
    if (file !== path.join('src', 'platform', 'web', 'page.cpp'))
      assert.doesNotMatch(text, /\bEM_(JS|ASM\w*)\s*\(/, `${file} calls the page itself`);
    if (file !== path.join('web', 'qwel-program.js'))
      assert.doesNotMatch(text, /Module\s*\.\s*_\w+|Module\s*\[\s*['"]_/, `${file} calls the program itself`);
  }
});

test('the exports the build lists, the program makes and the page calls are the same', () => {
  const listed = sorted(all(read('src/app/web/CMakeLists.txt'), /\b_(qwel_\w+)/g));
  const made = sorted(sources.flatMap((f) => all(read(f), /EMSCRIPTEN_KEEPALIVE[^(]*?\b(qwel_\w+)\s*\(/g)));
  const called = sorted(all(program, /Module\._(qwel_\w+)/g));
  assert.ok(listed.length > 10, 'the exports are listed');
  assert.deepEqual(made, listed, 'each export listed is made (src/app/web/main.cpp) and none more');
  assert.deepEqual(called, listed, 'each export is called by qwel-program.js, which calls no other');
  for (const f of sources.filter((f) => /EMSCRIPTEN_KEEPALIVE/.test(read(f))))
    assert.equal(f, path.join('src', 'app', 'web', 'main.cpp'), `${f} makes an export`);
});

test('every call names a function its other side defines', () => {
  const page = members(pageScript, 'qwelPage');
  for (const name of sorted(all(pageCalls, /qwelPage\.(\w+)/g)))
    assert.ok(page.has(name), `page.cpp calls qwelPage.${name}, which qwel-page.js does not define`);
  const defined = members(program, 'qwelProgram');
  for (const name of sorted([...all(pageCalls, /qwelProgram\.(\w+)/g), ...all(pageScript, /qwelProgram\.(\w+)/g)]))
    assert.ok(defined.has(name), `qwelProgram.${name} is called but not defined in qwel-program.js`);
  assert.ok(defined.has('webgl'), 'the WebGL context\'s attributes are defined with the program\'s side');
});
