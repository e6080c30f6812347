// A static file server on 127.0.0.1 for the web build's tests, figures and
// screenshots: a free port, the types a browser needs (.wasm as
// application/wasm), no caching headers of its own, and a log of what it
// sent, so a figure can add up the bytes a page needed.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.webp': 'image/webp',
  '.ogg': 'audio/ogg',
  '.svg': 'image/svg+xml',
  '.css': 'text/css; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};

// Scripts to run in a page before its own, written into the HTML a server
// sends, by the server's origin: for an engine whose driver cannot add
// them itself (WebKit's W3C WebDriver).
const prefaces = new Map();
function setPreface(url, scripts) {
  const origin = new URL(url).origin;
  if (scripts.length) prefaces.set(origin, scripts);
  else prefaces.delete(origin);
}
const prefaced = (origin, html) => {
  const scripts = prefaces.get(origin);
  if (!scripts) return html;
  const tags = scripts.map((s) => `<script>${s.replace(/<\/script/gi, '<\\/script')}</script>`).join('');
  // After the character set, which must come first.
  const m = /<meta charset[^>]*>/i.exec(html);
  const at = m ? m.index + m[0].length : 0;
  return html.slice(0, at) + tags + html.slice(at);
};

// Serves ROOT until stop(). sent: [{path, bytes, at, asked}] in the order
// served (`asked`: when the request came, on the wall clock).
async function serve(root) {
  const base = fs.realpathSync(root);
  const sent = [];
  let origin = null;
  const server = http.createServer((req, res) => {
    const asked = Date.now();
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(base, rel);
    // Never a file outside the served folder, whatever the address says.
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, body) => {
      if (!err && file.endsWith('.html')) body = Buffer.from(prefaced(origin, body.toString('utf8')));
      if (err) {
        res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
        return;
      }
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-cache',
      });
      res.end(req.method === 'HEAD' ? undefined : body);
      sent.push({path: rel, bytes: body.length, at: Date.now(), asked});
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const url = `http://127.0.0.1:${server.address().port}/`;
  origin = new URL(url).origin;
  return {
    url,
    sent,
    stop: () => new Promise((resolve) => {
      server.close(() => resolve());
      server.closeAllConnections();
    }),
  };
}

module.exports = {serve, setPreface};
