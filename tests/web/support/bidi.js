// A small WebDriver BiDi client over a WebSocket (the `ws` package):
// commands answered by id, events handed to their listeners.
'use strict';

const WebSocket = require('ws');
const {EngineGone} = require('./engines');

class BiDiError extends Error {}

class BiDi {
  static connect(url) {
    return new Promise((resolve, reject) => {
      const socket = new WebSocket(url, {perMessageDeflate: false, maxPayload: 1 << 30});
      socket.once('open', () => resolve(new BiDi(socket)));
      socket.once('error', reject);
    });
  }

  constructor(socket) {
    this.socket = socket;
    this.next = 0;
    this.pending = new Map();
    this.listeners = new Map();
    this.gone = null;
    socket.on('message', (data) => this.receive(JSON.parse(data)));
    // (A moment later, so that a watcher of the browser's process may say
    // first how it ended.)
    socket.on('close', () => setTimeout(() => this.end(new EngineGone('the browser closed its WebDriver BiDi connection')), 300));
  }

  // The browser ended: `error` fails the commands waiting for an answer
  // and every command from now on.
  end(error) {
    if (this.gone) return;
    this.gone = error;
    for (const {reject} of this.pending.values()) reject(error);
    this.pending.clear();
  }

  receive(message) {
    if (message.id !== undefined && this.pending.has(message.id)) {
      const {resolve, reject, method} = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.type === 'error') reject(new BiDiError(`${method}: ${message.error}: ${message.message}`));
      else resolve(message.result);
    } else if (message.type === 'event') {
      for (const listener of this.listeners.get(message.method) || []) listener(message.params);
    }
  }

  send(method, params = {}) {
    if (this.gone) return Promise.reject(this.gone);
    const id = ++this.next;
    return new Promise((resolve, reject) => {
      this.pending.set(id, {resolve, reject, method});
      this.socket.send(JSON.stringify({id, method, params}), (e) => {
        if (!e || !this.pending.has(id)) return;
        this.pending.delete(id);
        reject(this.gone || e);
      });
    });
  }

  on(event, listener) {
    if (!this.listeners.has(event)) this.listeners.set(event, new Set());
    this.listeners.get(event).add(listener);
    return () => this.listeners.get(event).delete(listener);
  }

  // Ends the connection; what still waits for an answer fails.
  close() {
    this.end(new BiDiError('the connection was closed'));
    this.socket.terminate();
  }
}

module.exports = {BiDi, BiDiError};
