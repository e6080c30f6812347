// Ports for a program the tests start that must be told one (WebKitWebDriver
// takes no port 0): a port free a moment ago, and whether a process is the
// one listening on it, since another program may take a freed port first,
// and a driver that cannot listen ends while whoever holds the port answers.
'use strict';

const fs = require('node:fs');
const net = require('node:net');

// A port on 127.0.0.1 that was free when asked.
const freePort = () => new Promise((resolve, reject) => {
  const s = net.createServer();
  s.once('error', reject);
  s.listen(0, '127.0.0.1', () => { const {port} = s.address(); s.close(() => resolve(port)); });
});

// Whether process `pid` holds the socket listening on 127.0.0.1:`port`
// (Linux's /proc: the listening socket's inode among the process's files).
function listensOn(pid, port) {
  const local = `0100007F:${port.toString(16).toUpperCase().padStart(4, '0')}`;
  const LISTEN = '0A';
  const inodes = fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)
    .map((l) => l.trim().split(/\s+/)).filter((f) => f[1] === local && f[3] === LISTEN).map((f) => `socket:[${f[9]}]`);
  if (inodes.length === 0) return false;
  let fds;
  try {
    fds = fs.readdirSync(`/proc/${pid}/fd`);
  } catch {
    return false;  // it has ended
  }
  return fds.some((fd) => {
    try {
      return inodes.includes(fs.readlinkSync(`/proc/${pid}/fd/${fd}`));
    } catch {
      return false;  // closed meanwhile
    }
  });
}

module.exports = {freePort, listensOn};
