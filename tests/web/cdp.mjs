// Drives headless Chromium over its DevTools protocol with nothing but Node's standard library,
// so that the browser tests need no package beyond Debian's chromium and nodejs.
//
// The browser is started with --remote-debugging-pipe: it reads protocol messages (JSON, each
// ended by a NUL byte) from its file descriptor 3 and writes the replies and events to its file
// descriptor 4. Every page is a target of its own, attached in flattened mode: its commands and
// events carry the session's id over the one pipe.
//
//   const browser = await launch({ executablePath, userDataDir, args });
//   const page = await browser.newPage();
//   page.on('pageerror', (error) => ...);   // an exception nothing caught
//   page.on('request', (url) => ...);       // every request the page makes, as a URL string
//   page.protocol.on('Tracing.dataCollected', (params) => ...);  // any protocol event of the page
//   page.on('log', (entry) => ...);         // the browser's own warnings and errors: { level, text }
//   await page.setViewport({ width, height, deviceScaleFactor });
//   await page.goto(url);                   // resolves once the page's load event has fired
//   await page.evaluate((a, b) => ..., a, b);   // arguments and result as JSON values
//   await page.keyboard.down('ArrowLeft');  // keys by KeyboardEvent.code: see KEYS
//   await page.setInputFiles('#file', [path]);  // files chosen in a file input
//   await page.close(); await browser.close();
import { spawn } from 'node:child_process';
import { EventEmitter } from 'node:events';

// The keys the pages can be sent: KeyboardEvent.code to key, Windows virtual key code (what
// Chromium's default actions, such as scrolling, go by) and the text typed, if any.
const KEYS = {
  ArrowLeft: { key: 'ArrowLeft', keyCode: 37 },
  ArrowUp: { key: 'ArrowUp', keyCode: 38 },
  ArrowRight: { key: 'ArrowRight', keyCode: 39 },
  ArrowDown: { key: 'ArrowDown', keyCode: 40 },
  PageDown: { key: 'PageDown', keyCode: 34 },
  Home: { key: 'Home', keyCode: 36 },
  End: { key: 'End', keyCode: 35 },
  Tab: { key: 'Tab', keyCode: 9 },
  Enter: { key: 'Enter', keyCode: 13, text: '\r' },
  Space: { key: ' ', keyCode: 32, text: ' ' },
  Escape: { key: 'Escape', keyCode: 27 },
  Delete: { key: 'Delete', keyCode: 46 },
  KeyE: { key: 'e', keyCode: 69, text: 'e' },
  KeyG: { key: 'g', keyCode: 71, text: 'g' },
  KeyK: { key: 'k', keyCode: 75, text: 'k' },
  KeyM: { key: 'm', keyCode: 77, text: 'm' },
  KeyN: { key: 'n', keyCode: 78, text: 'n' },
  KeyP: { key: 'p', keyCode: 80, text: 'p' },
  KeyX: { key: 'x', keyCode: 88, text: 'x' },
  KeyY: { key: 'y', keyCode: 89, text: 'y' },
  KeyZ: { key: 'z', keyCode: 90, text: 'z' },
};

export class TimeoutError extends Error {}

// The protocol over the two pipes: send() answers with the command's result, and events go to
// the emitter of their session (the browser's own when they carry none).
class Connection {
  #out;
  #nextId = 1;
  #calls = new Map(); // id -> { resolve, reject, method }
  #sessions = new Map(); // sessionId -> EventEmitter
  #closed = null; // the Error that calls fail with once the browser has gone
  browserEvents = new EventEmitter();

  constructor(out, input) {
    this.#out = out;
    let partial = [];
    input.on('data', (chunk) => {
      let start = 0;
      for (let end = chunk.indexOf(0); end !== -1; end = chunk.indexOf(0, start)) {
        partial.push(chunk.subarray(start, end));
        const text = Buffer.concat(partial).toString('utf8');
        partial = [];
        start = end + 1;
        this.#receive(JSON.parse(text));
      }
      if (start < chunk.length) partial.push(chunk.subarray(start));
    });
    out.on('error', () => {}); // a browser that has gone is reported by close()
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.#closed) return Promise.reject(this.#closed);
    const id = this.#nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.#calls.set(id, { resolve, reject, method });
      this.#out.write(JSON.stringify(message) + '\0');
    });
  }

  session(sessionId) {
    const events = new EventEmitter();
    this.#sessions.set(sessionId, events);
    return events;
  }

  forget(sessionId) {
    this.#sessions.delete(sessionId);
  }

  close(error) {
    this.#closed = error;
    for (const call of this.#calls.values()) call.reject(error);
    this.#calls.clear();
  }

  #receive(message) {
    if (message.id !== undefined) {
      const call = this.#calls.get(message.id);
      if (!call) return;
      this.#calls.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    const events = message.sessionId ? this.#sessions.get(message.sessionId) : this.browserEvents;
    events?.emit(message.method, message.params);
  }
}

// Waits until `check` returns something true, trying every `interval` ms; TimeoutError after `ms`.
async function poll(check, what, ms, interval) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() >= end) throw new TimeoutError(`${what}: not after ${ms} ms`);
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}

class Keyboard {
  #page;
  constructor(page) {
    this.#page = page;
  }

  // `modifiers` held with the key: 'Control', 'Shift' or both (Control types no text).
  async #send(type, code, modifiers) {
    const k = KEYS[code];
    if (!k) throw new Error(`no such key: ${code} (known: ${Object.keys(KEYS).join(', ')})`);
    const [control, shift] = ['Control', 'Shift'].map((m) => modifiers.includes(m));
    const key = shift && k.key.length === 1 ? k.key.toUpperCase() : k.key;
    await this.#page.send('Input.dispatchKeyEvent', {
      type, code, key, windowsVirtualKeyCode: k.keyCode, modifiers: (control ? 2 : 0) | (shift ? 8 : 0),
      ...(type === 'keyDown' && k.text && !control ? { text: shift ? k.text.toUpperCase() : k.text } : {}),
    });
  }

  down(code, modifiers = []) {
    return this.#send('keyDown', code, modifiers);
  }

  up(code, modifiers = []) {
    return this.#send('keyUp', code, modifiers);
  }

  async press(code, modifiers = []) {
    await this.down(code, modifiers);
    await this.up(code, modifiers);
  }
}

class Page extends EventEmitter {
  #connection;
  #targetId;
  #sessionId;
  #loads = new Set(); // the loaders whose load event has fired
  #loaded = new EventEmitter();
  keyboard = new Keyboard(this);
  protocol; // the page's protocol events, by method name (bench/web/figures.mjs reads its traces)

  constructor(connection, targetId, sessionId) {
    super();
    this.#connection = connection;
    this.#targetId = targetId;
    this.#sessionId = sessionId;
    const events = connection.session(sessionId);
    this.protocol = events;
    events.on('Runtime.exceptionThrown', ({ exceptionDetails: d }) => {
      this.emit('pageerror', new Error(d.exception?.description ?? d.text));
    });
    events.on('Network.requestWillBeSent', ({ request }) => this.emit('request', request.url));
    events.on('Log.entryAdded', ({ entry }) => this.emit('log', { level: entry.level, text: entry.text }));
    events.on('Page.lifecycleEvent', ({ name, loaderId }) => {
      if (name !== 'load') return;
      this.#loads.add(loaderId);
      this.#loaded.emit(loaderId);
    });
  }

  async init() {
    await Promise.all([
      this.send('Page.enable'),
      this.send('Page.setLifecycleEventsEnabled', { enabled: true }),
      this.send('Runtime.enable'),
      this.send('Network.enable'),
      this.send('Log.enable'),
    ]);
  }

  send(method, params) {
    return this.#connection.send(method, params, this.#sessionId);
  }

  // The size of the page's window in CSS pixels, and the device pixels to one CSS pixel.
  async setViewport({ width, height, deviceScaleFactor = 1 }) {
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor, mobile: false });
  }

  // Loads `url` and waits for its load event; fails if the navigation does, or after `timeout` ms.
  async goto(url, { timeout = 30000 } = {}) {
    const { loaderId, errorText } = await this.send('Page.navigate', { url });
    if (errorText) throw new Error(`${url}: ${errorText}`);
    if (this.#loads.has(loaderId)) return;
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.#loaded.off(loaderId, done);
        reject(new TimeoutError(`${url}: no load event after ${timeout} ms`));
      }, timeout);
      const done = () => {
        clearTimeout(timer);
        resolve();
      };
      this.#loaded.once(loaderId, done);
    });
  }

  // Calls `fn` (a function or its source) in the page with `args`, and gives back its result,
  // awaited if it is a promise; both travel as JSON. An exception thrown in the page is thrown here.
  async evaluate(fn, ...args) {
    const call = `(${fn})(${args.map((a) => JSON.stringify(a)).join(', ')})`;
    const { result, exceptionDetails: d } = await this.send('Runtime.evaluate', {
      expression: call, returnByValue: true, awaitPromise: true, userGesture: true,
    });
    if (d) throw new Error(`evaluation failed: ${d.exception?.description ?? d.text}`);
    return result.value;
  }

  title() {
    return this.evaluate(() => document.title);
  }

  // Waits until `fn(...args)` is true in the page, trying every `polling` ms.
  waitForFunction(fn, { timeout = 30000, polling = 100 } = {}, ...args) {
    return poll(() => this.evaluate(fn, ...args), `waiting for ${fn}`, timeout, polling);
  }

  // Waits until an element matches the CSS `selector`.
  waitForSelector(selector, { timeout = 30000 } = {}) {
    return poll(() => this.evaluate((s) => document.querySelector(s) !== null, selector),
      `waiting for ${selector}`, timeout, 100);
  }

  // Chooses the files at `paths` in the file input that the CSS `selector` finds, as the player
  // would in the browser's file dialog: the input's change event follows.
  async setInputFiles(selector, paths) {
    const { root } = await this.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await this.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    if (!nodeId) throw new Error(`no element matches ${selector}`);
    await this.send('DOM.setFileInputFiles', { nodeId, files: paths });
  }

  async close() {
    await this.#connection.send('Target.closeTarget', { targetId: this.#targetId });
    this.#connection.forget(this.#sessionId);
  }
}

class Browser {
  #child;
  #connection;
  #exited;

  constructor(child, connection) {
    this.#child = child;
    this.#connection = connection;
    this.#exited = new Promise((resolve) => {
      child.once('exit', resolve);
      child.once('error', resolve); // never started
    });
    process.once('exit', this.#kill); // not left behind should the caller end without close()
  }

  #running() {
    return this.#child.pid !== undefined && this.#child.exitCode === null && this.#child.signalCode === null;
  }

  #kill = () => {
    if (this.#running()) this.#child.kill('SIGKILL');
  };

  // Files the pages download go into the folder `dir`, without a question.
  setDownloads(dir) {
    return this.#connection.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  }

  // A new tab on about:blank.
  async newPage() {
    const { targetId } = await this.#connection.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.#connection.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this.#connection, targetId, sessionId);
    await page.init();
    return page;
  }

  // Asks the browser to close and waits for it to end (killing it if it has not within 10 s).
  async close() {
    if (this.#running()) {
      this.#connection.send('Browser.close').catch(() => {});
      const timer = setTimeout(this.#kill, 10000);
      await this.#exited;
      clearTimeout(timer);
    }
    process.off('exit', this.#kill);
  }
}

// Starts the browser at `executablePath`, headless, with the profile folder `userDataDir` and
// the further switches `args`; resolves once it answers over the pipe.
export async function launch({ executablePath, userDataDir, args = [] }) {
  const child = spawn(executablePath,
    ['--headless=new', '--remote-debugging-pipe', `--user-data-dir=${userDataDir}`, ...args, 'about:blank'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  // What the browser says on its standard error is mostly noise; its last lines explain a browser
  // that ends or cannot start.
  let said = '';
  child.stderr.on('data', (chunk) => {
    said = (said + chunk).slice(-4000);
  });
  const connection = new Connection(child.stdio[3], child.stdio[4]);
  const ended = (why) => connection.close(new Error(`the browser ${why}; it said:\n${said}`));
  child.once('error', (e) => ended(`could not be started (${e.message})`));
  child.once('exit', (code, signal) => ended(`ended (${signal ?? `status ${code}`})`));
  const browser = new Browser(child, connection);
  try {
    await connection.send('Browser.getVersion');
  } catch (e) {
    await browser.close();
    throw e;
  }
  return browser;
}
