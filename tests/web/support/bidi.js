// A small WebDriver BiDi client over a WebSocket (the `ws` package):
// commands answered by id, events handed to their listeners.
'use strict';

const WebSocket = require('ws');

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
    socket.on('message', (data) => this.receive(JSON.parse(data)));
    socket.on('close', () => {
      for (const {reject, method} of this.pending.values()) reject(new BiDiError(`${method}: the browser closed the connection`));
      this.pending.clear();
    });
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
    const id = ++this.next;
    return new Promise((resolve, reject) => {
      this.pending.set(id, {resolve, reject, method});
      this.socket.send(JSON.stringify({id, method, params}));
    });
  }

  on(event, listener) {
    if (!this.listeners.has(event)) this.listeners.set(event, new Set());
    this.listeners.get(event).add(listener);
    return () => this.listeners.get(event).delete(listener);
  }

  close() { this.socket.terminate(); }
}

module.exports = {BiDi, BiDiError};
