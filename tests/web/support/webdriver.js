// A small W3C WebDriver client (HTTP and JSON through node's fetch): the
// commands the web tests use, each failing with the driver's own error.
'use strict';

const {EngineGone} = require('./engines');

class WebDriverError extends Error {}

class WebDriver {
  constructor(url) {
    this.url = url.replace(/\/$/, '');
    this.gone = null;
    this.abort = new AbortController();
  }

  // The driver ended: `error` fails every command from now on, and the
  // ones waiting for an answer at once.
  end(error) {
    if (this.gone) return;
    this.gone = error;
    this.abort.abort(error);
  }

  async command(method, where, body) {
    if (this.gone) throw this.gone;
    let r, text;
    try {
      r = await fetch(this.url + where, {method, headers: {'Content-Type': 'application/json; charset=utf-8'},
                                         body: body === undefined ? undefined : JSON.stringify(body),
                                         signal: this.abort.signal});
      text = await r.text();
    } catch (e) {
      throw this.gone || e;
    }
    let answer;
    try {
      answer = JSON.parse(text);
    } catch {
      throw new WebDriverError(`${method} ${where}: ${r.status} ${text.slice(0, 500)}`);
    }
    const v = answer.value;
    if (!r.ok || (v && v.error)) {
      const code = v && v.error;
      // The session's browser closed or crashed under it.
      if (code === 'invalid session id')
        throw new EngineGone(`${method} ${where}: the session's browser is gone (closed or crashed): ${v.message}`);
      throw new WebDriverError(`${method} ${where}: ${code}: ${v && v.message}`);
    }
    return v;
  }

  // A new session with these capabilities; returns its commands.
  async session(capabilities) {
    const v = await this.command('POST', '/session', {capabilities: {alwaysMatch: capabilities}});
    return new Session(this, v.sessionId, v.capabilities);
  }
}

class Session {
  constructor(driver, id, capabilities) {
    this.driver = driver;
    this.id = id;
    this.capabilities = capabilities;
  }

  command(method, where, body) { return this.driver.command(method, `/session/${this.id}${where}`, body); }

  navigate(url) { return this.command('POST', '/url', {url}); }
  refresh() { return this.command('POST', '/refresh', {}); }
  setWindowRect(rect) { return this.command('POST', '/window/rect', rect); }
  timeouts(t) { return this.command('POST', '/timeouts', t); }
  // Runs `script` (a function body) with `args`; the async form's body
  // calls its last argument with the result.
  execute(script, args = []) { return this.command('POST', '/execute/sync', {script, args}); }
  executeAsync(script, args = []) { return this.command('POST', '/execute/async', {script, args}); }
  performActions(actions) { return this.command('POST', '/actions', {actions}); }
  releaseActions() { return this.command('DELETE', '/actions'); }
  async screenshot() { return Buffer.from(await this.command('GET', '/screenshot'), 'base64'); }
  async findElement(css) {
    const e = await this.command('POST', '/element', {using: 'css selector', value: css});
    return Object.values(e)[0];
  }
  async elementScreenshot(element) { return Buffer.from(await this.command('GET', `/element/${element}/screenshot`), 'base64'); }
  close() { return this.command('DELETE', ''); }
}

module.exports = {WebDriver, WebDriverError};
