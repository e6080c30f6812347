// A private PulseAudio server with one null sink, for a browser that opens
// its audio output only where there is a device (Firefox): no system
// daemon, no sound card, its socket in a folder of its own.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {start, stop} = require('./helpers');

async function startPulse() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qwel-pulse-'));
  const socket = path.join(dir, 'native');
  const env = {...process.env, PULSE_RUNTIME_PATH: dir, PULSE_STATE_PATH: dir, HOME: dir, XDG_CONFIG_HOME: dir};
  const child = start('pulseaudio', ['--daemonize=no', '--exit-idle-time=-1', '--disallow-exit', '--use-pid-file=no',
                                     '--system=false', '-n', '--log-target=stderr',
                                     '-L', 'module-null-sink sink_name=qwel',
                                     '-L', `module-native-protocol-unix auth-anonymous=1 socket=${socket}`],
                      {env, output: true});
  for (const end = Date.now() + 20000; !fs.existsSync(socket); await new Promise((r) => setTimeout(r, 25))) {
    if (child.exitCode !== null) throw new Error(`pulseaudio ended (${child.exitCode}): ${child.text.slice(-2000)}`);
    if (Date.now() > end) throw new Error(`pulseaudio did not start in 20 s: ${child.text.slice(-2000)}`);
  }
  return {
    server: `unix:${socket}`,
    child,
    stop: async () => {
      await stop(child);
      fs.rmSync(dir, {recursive: true, force: true});
    },
  };
}

module.exports = {startPulse};
