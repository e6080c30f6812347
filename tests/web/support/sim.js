// qwel-sim as the tests' reference: runs a script and reads its lines, and
// measures a potion kind's fill curve, so a test can release a finger at the
// instant the level meets a band's middle.
'use strict';

const {execFileSync} = require('node:child_process');

function simBinary() {
  const sim = process.env.QWEL_SIM;
  if (!sim) throw new Error('QWEL_SIM is not set: the path of qwel-sim');
  return sim;
}

// Runs qwel-sim on a script text; returns its lines split into {t, kind, text}.
function runSim(script, args = []) {
  const out = execFileSync(simBinary(), [...args, '-'], {input: script, encoding: 'utf8', maxBuffer: 1 << 28});
  return parseLines(out.split('\n').filter((l) => l !== ''));
}

const LINE = /^(\d+(?:\.\d+)?) (console|call|state): (.*)$/;

function parseLines(lines) {
  return lines.map((l) => {
    const m = LINE.exec(l);
    if (!m) throw new Error(`not an output line: ${JSON.stringify(l)}`);
    return {line: l, t: Number(m[1]), kind: m[2], text: m[3]};
  });
}

const statesOf = (parsed) => parsed.filter((l) => l.kind === 'state').map((l) => JSON.parse(l.text));
const consoleOf = (parsed) => parsed.filter((l) => l.kind === 'console').map((l) => l.line);

// The level a glass of this kind reaches after each 5 ms of pressing, from
// its first press, measured in qwel-sim on a first potion of that kind.
const curves = new Map();
function fillCurve(kind) {
  if (curves.has(kind)) return curves.get(kind);
  let seed = 1;
  for (; seed <= 200; ++seed) {
    const [s] = statesOf(runSim(`seed ${seed}\nwait 1300\ndump\n`, ['--quiet']));
    if (s.kind === kind) break;
  }
  if (seed > 200) throw new Error(`no seed up to 200 gives a first potion of kind ${kind}`);
  const step = 5, steps = 1200;
  const states = statesOf(runSim(`seed ${seed}\nwait 1300\npress\n` + `wait ${step}\ndump\n`.repeat(steps), ['--quiet']));
  const levels = [0, ...states.map((s) => s.level)];
  const curve = {
    kind,
    // The press time (ms) at which the level first reaches `level`.
    timeFor(level) {
      for (let i = 1; i < levels.length; ++i)
        if (levels[i] >= level) return (i - 1 + (level - levels[i - 1]) / (levels[i] - levels[i - 1])) * step;
      throw new Error(`a glass of kind ${kind} never reaches ${level} in ${steps * step} ms`);
    },
  };
  curves.set(kind, curve);
  return curve;
}

module.exports = {runSim, parseLines, statesOf, consoleOf, fillCurve};
