'use strict';
// Kelvane's page: the canvas and its scale, the bars around it (title, buttons, keys), the keys
// (the player's own, from the Keys dialog), the touch buttons, pause, the data files, the error
// box, and the stages the player opens (from a file or a share link) with their messages and
// runs' times. The stage maker (editor.js, the global KelvaneEditor) is shown in place of the
// game when Edit is pressed: the page then hands it the keys and the files opened. The game itself
// (kelvane.js, and kelvane.wasm from kelvane-pack.js) is loaded from here, calls in here through
// the global KelvanePage, and is started from here once the data files have been fetched.
//
// Loaded with ?test in the address, the page also offers window.kelvaneTest, for the browser
// tests: restart(movie) stops the refreshes' frames and starts the game again, on the stage it
// plays, with its keys from the movie text (the format kelvane-replay reads), step(count) runs
// frames, keys() gives the page's key state.

var KelvanePage = (() => {
  const canvas = document.getElementById('game');
  const context = canvas.getContext('2d', { alpha: false });
  const errorBox = document.getElementById('error');
  let image = null;
  let editing = false; // the stage maker is shown (editor.js)

  // The picture: centred in the window, at the largest whole number of screen pixels per game
  // pixel that fits it with the bars above and below it in the room left over (so that they
  // never cover it). When even one screen pixel a game pixel does not fit, the keys' bar and the
  // title go, then the top bar too; a window smaller than the picture then shows all of it,
  // scaled down.
  const topBar = document.getElementById('bar');
  const keysBar = document.getElementById('keys');
  const LAYOUTS = ['', 'no-keys', 'bare']; // classes of the body, fullest first
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    let scale = 0;
    for (const layout of LAYOUTS) {
      document.body.classList.remove(...LAYOUTS.filter(Boolean));
      if (layout) document.body.classList.add(layout);
      const room = Math.max(topBar.offsetHeight, keysBar.offsetHeight);
      scale = Math.floor(Math.min(innerWidth * ratio / canvas.width, (innerHeight - 2 * room) * ratio / canvas.height));
      if (scale >= 1) break;
    }
    const size = scale >= 1 ? scale / ratio : Math.min(innerWidth / canvas.width, innerHeight / canvas.height);
    canvas.style.width = canvas.width * size + 'px';
    canvas.style.height = canvas.height * size + 'px';
    // The touch buttons stand beside the picture when the room there takes them (three buttons).
    document.body.classList.toggle('touch-beside', (innerWidth - canvas.width * size) / 2 >= 3 * 64 + 2 * 8 + 16);
    if (editing) KelvaneEditor.fit(topBar.offsetHeight);
  }
  // Again on every change of the window's size, of the bars' (a stage's name, a wrapped line),
  // and of the device pixels to a CSS pixel (a zoom, a move to another display), which need not
  // resize the window: a media query on the ratio of the moment, armed anew at each change.
  let ratioQuery = null;
  function watchRatio() {
    ratioQuery?.removeEventListener('change', onRatio);
    ratioQuery = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    ratioQuery.addEventListener('change', onRatio);
  }
  function onRatio() {
    watchRatio();
    fit();
  }
  addEventListener('resize', fit);
  if (typeof ResizeObserver === 'function') {
    const bars = new ResizeObserver(fit);
    bars.observe(topBar);
    bars.observe(keysBar);
  }
  watchRatio();
  fit();

  // Fullscreen: the whole page, bars and all, as large as the screen; the button says whether
  // it is on. Clicked with the mouse, it gives the focus back to the page, so that a later Space
  // or Enter does not press it again; reached by the keyboard, it keeps it.
  const fullscreen = document.getElementById('fullscreen');
  if (!document.fullscreenEnabled) fullscreen.hidden = true;
  fullscreen.addEventListener('click', (event) => {
    if (event.detail > 0) fullscreen.blur();
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  });
  document.addEventListener('fullscreenchange', () => {
    fullscreen.setAttribute('aria-pressed', document.fullscreenElement ? 'true' : 'false');
  });

  // The keys, by physical position (event.code: the same keys on every layout), as the game's
  // bit mask. The page keeps their state from the key events, and the game samples it once per
  // frame. While the page is not in front no key counts as held, so none can stick. A focused
  // button lets them through (they bubble up to the window) and is pressed only by Space and
  // Enter. The player may choose other keys (the Keys dialog, kept in localStorage); the game
  // sees the same five bits whichever they are.
  const ACTIONS = [ // action, name, bit (pause and edit are the page's, no bit of the game's), default key
    ['left', 'Left', 1, 'ArrowLeft'], ['right', 'Right', 2, 'ArrowRight'], ['down', 'Down', 4, 'ArrowDown'],
    ['jump', 'Jump', 8, 'KeyZ'], ['fire', 'Fire', 16, 'KeyX'], ['pause', 'Pause', 0, 'KeyP'],
    ['edit', 'Edit / Play', 0, 'KeyE'],
  ];
  const DEFAULT_KEYS = Object.fromEntries(ACTIONS.map(([a, , , code]) => [a, code]));
  const STORED_KEYS = 'kelvane-keys';
  let keys = { ...DEFAULT_KEYS }; // action to event.code
  try {
    const stored = JSON.parse(localStorage.getItem(STORED_KEYS) || 'null');
    const codes = ACTIONS.map(([a, , , code]) => (stored && !(a in stored) ? code : stored?.[a])); // one kept before an action came
    if (codes.every((c) => typeof c === 'string' && c) && new Set(codes).size === codes.length) {
      keys = Object.fromEntries(ACTIONS.map(([a], i) => [a, codes[i]]));
    }
  } catch {
    // no storage, or damaged: the game's keys
  }
  const actionOf = (code) => ACTIONS.find(([a]) => keys[a] === code);
  const keyName = (code) => {
    const arrows = { ArrowLeft: '\u2190', ArrowRight: '\u2192', ArrowUp: '\u2191', ArrowDown: '\u2193' };
    return arrows[code] ?? code.replace(/^(Key|Digit)(.)$/, '$2').replace(/^Numpad/, 'Keypad ');
  };
  // The keys list below the picture, with the keys in force.
  function listKeys() {
    const kbd = (action) => `<kbd>${keyName(keys[action]).replace(/[&<>]/g, (c) => `&#${c.charCodeAt(0)};`)}</kbd>`;
    keysBar.innerHTML = `<li>${kbd('left')} ${kbd('right')} walk, steer</li><li>${kbd('jump')} jump, hold for higher</li>`
      + `<li>${kbd('down')}+${kbd('jump')} slide</li><li>${kbd('fire')} fire</li><li>${kbd('pause')} pause</li>`
      + `<li>${kbd('edit')} edit</li>`;
  }
  listKeys();

  // Pause: no frame runs (the game asks KelvanePage.paused() at every refresh), the picture stays.
  const pausedText = document.getElementById('paused');
  const pauseSign = document.getElementById('pause-sign');
  let paused = false;
  function setPaused(on) {
    paused = on;
    pausedText.textContent = on ? 'Paused' : '';
    pauseSign.hidden = !on;
    document.title = on ? 'Kelvane - Paused' : 'Kelvane';
  }

  // The stage maker (editor.js) shown in place of the game (`editing`): no frame runs, the keys
  // are its own.
  const editButton = document.getElementById('edit');
  function setEditing(on) {
    editing = on;
    held = 0;
    setPaused(false); // the stage maker's Play starts a new game
    document.body.classList.toggle('editing', on);
    editButton.textContent = on ? 'Play' : 'Edit';
    stageLink.hidden = !on && !linkable;
    linkStatus.textContent = '';
    fit();
  }

  let held = 0;
  let touched = 0; // the touch buttons' bits
  const keysDialog = document.getElementById('keys-dialog');
  let assigning = null; // the action whose key the dialog waits for
  function onKey(event) {
    if (keysDialog.open) {
      held = 0;
      if (assigning && event.type === 'keydown') assignKey(event);
      return;
    }
    const action = actionOf(event.code);
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    if (action?.[0] === 'edit' && plain && event.type === 'keydown' && !event.repeat && !stageBar.hidden
        && !document.getElementById('confirm').open) {
      event.preventDefault();
      KelvaneEditor.toggle();
      return;
    }
    if (editing) {
      held = 0;
      KelvaneEditor.key(event);
      return;
    }
    if (!action) return;
    if (event.ctrlKey || event.altKey || event.metaKey) {
      if (event.type === 'keyup') held &= ~action[2];
      return;
    }
    event.preventDefault(); // never scroll the page
    if (event.type === 'keydown') {
      held |= action[2];
      if (action[0] === 'pause' && !event.repeat) setPaused(!paused);
    } else {
      held &= ~action[2];
    }
  }
  addEventListener('keydown', onKey);
  addEventListener('keyup', onKey);
  addEventListener('keydown', (event) => { // the up arrow scrolls no more than the game's keys
    if (event.code === 'ArrowUp' && !editing && !keysDialog.open && !event.ctrlKey && !event.altKey && !event.metaKey) event.preventDefault();
  });
  addEventListener('blur', () => { held = 0; });
  document.addEventListener('visibilitychange', () => { if (document.hidden) held = 0; });

  // The Keys dialog: each action's key, a click on it waits for the next key pressed (Escape
  // leaves it as it was); a key that another action has is refused with a message.
  const keysTable = document.getElementById('keys-table');
  const keysMessage = document.getElementById('keys-message');
  function showKeys() {
    keysTable.replaceChildren(...ACTIONS.map(([action, name]) => {
      const row = document.createElement('tr');
      const label = document.createElement('td');
      label.textContent = name;
      label.id = 'key-label-' + action;
      const cell = document.createElement('td');
      const button = document.createElement('button');
      button.type = 'button';
      button.setAttribute('aria-labelledby', label.id + ' key-' + action);
      button.id = 'key-' + action;
      button.textContent = assigning === action ? 'press a key\u2026' : keyName(keys[action]);
      button.addEventListener('click', () => {
        assigning = action;
        keysMessage.textContent = `Press the key for ${name}, or Escape.`;
        showKeys();
        document.getElementById('key-' + action).focus();
      });
      cell.append(button);
      row.append(label, cell);
      return row;
    }));
  }
  function saveKeys() {
    try {
      localStorage.setItem(STORED_KEYS, JSON.stringify(keys));
    } catch {
      // kept for this visit only
    }
    listKeys();
  }
  function assignKey(event) {
    event.preventDefault();
    const action = assigning;
    if (event.code === 'Escape') {
      keysMessage.textContent = '';
    } else {
      const other = actionOf(event.code);
      if (other && other[0] !== action) {
        keysMessage.textContent = `${keyName(event.code)} is already the key for ${other[1]}: choose another.`;
        return;
      }
      keys[action] = event.code;
      keysMessage.textContent = '';
      saveKeys();
    }
    assigning = null;
    showKeys();
    document.getElementById('key-' + action).focus();
  }
  keysDialog.addEventListener('cancel', (event) => { // Escape while a key is awaited cancels that alone
    if (assigning) event.preventDefault();
  });
  const keysOpen = document.getElementById('keys-open');
  let openedByMouse = false;
  keysDialog.addEventListener('close', () => {
    assigning = null;
    keysMessage.textContent = '';
    if (openedByMouse) keysOpen.blur(); // a later Space or Enter is not a press of it
  });
  keysOpen.addEventListener('click', (event) => {
    openedByMouse = event.detail > 0;
    held = 0;
    showKeys();
    keysDialog.showModal();
  });
  document.getElementById('keys-reset').addEventListener('click', () => {
    keys = { ...DEFAULT_KEYS };
    assigning = null;
    keysMessage.textContent = '';
    saveKeys();
    showKeys();
  });
  document.getElementById('keys-close').addEventListener('click', () => keysDialog.close());

  // The touch buttons, shown on a touch screen (a coarse pointer, or at the first touch). Each
  // finger holds the button it is on now, so one sliding from Left onto Right holds Right; the
  // page neither scrolls, zooms nor selects from them.
  const touchPad = document.getElementById('touch');
  const coarse = matchMedia('(any-pointer: coarse)');
  const showTouch = () => document.body.classList.add('touch');
  if (coarse.matches) showTouch();
  coarse.addEventListener('change', () => { if (coarse.matches) showTouch(); });
  addEventListener('touchstart', showTouch, { passive: true });
  function onTouch(event) {
    event.preventDefault();
    let bits = 0;
    for (const t of event.touches) bits |= Number(document.elementFromPoint(t.clientX, t.clientY)?.closest('#touch button')?.dataset.bit ?? 0);
    touched = bits;
    for (const b of touchPad.querySelectorAll('button')) b.classList.toggle('down', (bits & Number(b.dataset.bit)) !== 0);
  }
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) touchPad.addEventListener(type, onTouch, { passive: false });
  touchPad.addEventListener('contextmenu', (event) => event.preventDefault());
  addEventListener('blur', () => { touched = 0; });

  // The data files, fetched from the page's own folder one after the other in the order the
  // game names them (its start-up order); the game reads each as it comes and stops start-up at
  // the first that is missing or invalid, so the rest are not asked for. Each holds its bytes or
  // the reason it could not be fetched. A page opened from the disk, which may fetch nothing,
  // takes the copies kelvane-pack.js carries.
  const wanted = [];
  const files = new Map();
  async function fetchFile(name) {
    if (fromDisk && packed.has(name)) {
      try {
        files.set(name, { bytes: await unpack(name) });
      } catch (e) {
        files.set(name, { error: `cannot open file (${reason(e)})` });
      }
      return;
    }
    try {
      const response = await fetch(name, { cache: 'no-cache' });
      if (!response.ok) {
        const status = (response.status + ' ' + response.statusText).trim();
        files.set(name, { error: 'cannot open file (the server answered ' + status + ')' });
        return;
      }
      files.set(name, { bytes: new Uint8Array(await response.arrayBuffer()) });
    } catch (e) {
      files.set(name, { error: 'cannot open file (' + (e && e.message ? e.message : e) + ')' });
    }
  }

  const stats = { frames: 0, firstFrameMs: null, stagesOpened: 0, playAsked: null, playToFrameMs: null };

  // Opened from the disk (a file: address), browsers let the page fetch nothing: it plays from
  // what kelvane-pack.js carries, and should anything fail to load, says how to serve the folder.
  const fromDisk = location.protocol === 'file:';
  const SERVE_HELP = 'This page cannot load the game from the disk: a browser lets a page opened as a file '
    + 'read few other files. Serve its folder instead, for example with this command in a terminal there:\n\n'
    + '    python3 -m http.server --bind 127.0.0.1 8000\n\n'
    + 'then open http://127.0.0.1:8000/ in the browser.';

  // kelvane-pack.js: the game's code and data files (name to deflated base64 text).
  const packed = new Map();
  const unpack = (name) => inflate(packed.get(name), 'deflate-raw', Infinity);

  function showError(message) {
    canvas.hidden = true;
    document.getElementById('error-text').textContent = fromDisk ? `${SERVE_HELP}\n\n(${message})` : message;
    errorBox.hidden = false;
  }

  // A stage of the player's own, from the file picker or dropped on the page. The game reads it
  // (every rule of a stage is the game's); the page only hands it over as plain data, with what
  // the browser can do and the game's web build cannot: a .tmx becomes the same map in Tiled's
  // JSON, and layer data compressed with zlib or gzip is inflated. Anything else, understood or
  // not, goes over as it is, so that the game names it as it would on the desktop.
  const stageBar = document.getElementById('stage');
  const stageInput = document.getElementById('stage-file');
  const stageBack = document.getElementById('stage-back');
  const stageName = document.getElementById('stage-name');
  const runTime = document.getElementById('run-time');
  const stageError = document.getElementById('stage-error');
  let stageFile = null; // { name, bytes, tiledJson }: what the game reads in kelvane_open_stage
  const stageLink = document.getElementById('stage-link');
  const linkStatus = document.getElementById('link-status');
  let linkable = null; // the Tiled JSON of the stage played, if it is one: what a link carries
  let opened = null; // the stage file played since the stage maker last took one, as stageFile

  function showStageError(message) {
    stageError.textContent = message;
    stageError.hidden = false;
  }

  // More bytes than any layer holds: inflating stops there, and the game names the layer.
  const MAX_LAYER_BYTES = 4 * 65536 + 4;
  const reason = (e) => (e && e.message ? e.message : String(e));

  const fromBase64 = (text) => Uint8Array.from(atob(text.replace(/\s+/g, '')), (c) => c.charCodeAt(0));
  function toBase64(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }

  // The bytes that base64 text compressed as 'deflate' (zlib), 'gzip' or 'deflate-raw' stands for,
  // at most `max` of them; throws if the browser finds them damaged.
  async function inflate(text, format, max = MAX_LAYER_BYTES) {
    const reader = new Blob([fromBase64(text)]).stream().pipeThrough(new DecompressionStream(format)).getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      size += value.length;
      if (size > max) {
        reader.cancel().catch(() => {});
        break;
      }
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  // Replaces the compressed data of a map's tile layers (Tiled's JSON shape) by the same data,
  // inflated, in plain base64. Data the browser cannot inflate is left as it is. True if any
  // layer changed.
  async function inflateLayers(map) {
    let changed = false;
    const layers = map && typeof map === 'object' && Array.isArray(map.layers) ? map.layers : [];
    for (const layer of layers) {
      if (!layer || layer.type !== 'tilelayer' || 'chunks' in layer || typeof layer.data !== 'string') continue;
      if (layer.encoding !== 'base64' || (layer.compression !== 'zlib' && layer.compression !== 'gzip')) continue;
      try {
        layer.data = toBase64(await inflate(layer.data, layer.compression === 'zlib' ? 'deflate' : 'gzip'));
        delete layer.compression;
        changed = true;
      } catch {
        // damaged, or beyond this browser: the game says so
      }
    }
    return changed;
  }

  // A .tmx map as the same map in Tiled's JSON: the fields the game reads, each value as the XML
  // has it where it is not plainly a number (or a flag), so that the game names it.
  const WHOLE = /^-?\d+$/;
  const REAL = /^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$/;
  const whole = (v) => (WHOLE.test(v) ? Number(v) : v);
  const real = (v) => (REAL.test(v) ? Number(v) : v);
  const asText = String;
  function tmxToTiledJson(text, name) {
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    const failure = doc.getElementsByTagName('parsererror')[0];
    if (failure) {
      // Chromium's says "error on line L at column C: WHAT" in the box's first <div>.
      const said = /line (\d+) at column \d+: ([^\n]*)/.exec((failure.querySelector('div') ?? failure).textContent);
      throw new Error(said ? `${name}: line ${said[1]}: not an XML file: ${said[2].trim()}`
        : `${name}: not an XML file`);
    }
    const root = doc.documentElement;
    if (root.nodeName !== 'map') throw new Error(`${name}: not a Tiled map: the XML has no <map>`);
    const attributes = (element, to, kinds) => {
      for (const [key, kind] of Object.entries(kinds)) {
        const v = element.getAttribute(key);
        if (v !== null) to[key] = kind(v);
      }
      return to;
    };
    const children = (element, tag) => [...element.children].filter((c) => c.nodeName === tag);
    const map = attributes(root, { type: 'map' }, {
      orientation: asText, width: whole, height: whole, tilewidth: whole, tileheight: whole,
      infinite: (v) => (WHOLE.test(v) ? Number(v) !== 0 : v),
    });
    const properties = children(root, 'properties').flatMap((p) => children(p, 'property'));
    if (properties.length) map.properties = properties.map((p) => attributes(p, {}, { name: asText, value: whole }));
    map.tilesets = children(root, 'tileset').map((t) => attributes(t, {}, {
      firstgid: whole, source: asText, tilewidth: whole, tileheight: whole, columns: whole, tilecount: whole,
    }));
    map.layers = [];
    for (const node of root.children) {
      if (node.nodeName === 'layer') {
        const layer = attributes(node, { type: 'tilelayer' }, { name: asText, width: whole, height: whole });
        const data = children(node, 'data')[0];
        if (data) {
          if (children(data, 'chunk').length) {
            layer.chunks = [];
          } else if (data.getAttribute('encoding') === null) {
            layer.data = children(data, 'tile').map((t) => whole(t.getAttribute('gid') ?? '0'));
          } else {
            attributes(data, layer, { encoding: asText, compression: asText });
            layer.data = data.textContent;
          }
        }
        map.layers.push(layer);
      } else if (node.nodeName === 'objectgroup') {
        const objects = children(node, 'object').map((o) => {
          const object = attributes(o, {}, { name: asText, x: real, y: real, width: real, height: real, gid: whole });
          for (const shape of ['point', 'ellipse']) if (children(o, shape).length) object[shape] = true;
          for (const shape of ['polygon', 'polyline']) if (children(o, shape).length) object[shape] = [];
          if (children(o, 'text').length) object.text = {};
          return object;
        });
        map.layers.push(attributes(node, { type: 'objectgroup', objects }, { name: asText }));
      } else if (node.nodeName === 'imagelayer' || node.nodeName === 'group') {
        map.layers.push(attributes(node, { type: node.nodeName }, { name: asText }));
      }
    }
    return map;
  }

  // The stage file as the game reads it: { bytes, tiledJson }.
  async function stageData(name, bytes) {
    const ext = (/\.[^.]*$/.exec(name)?.[0] ?? '').toLowerCase();
    const encode = (map) => new TextEncoder().encode(JSON.stringify(map));
    if (ext === '.tmx') {
      const map = tmxToTiledJson(new TextDecoder().decode(bytes), name);
      await inflateLayers(map);
      return { bytes: encode(map), tiledJson: true };
    }
    if (ext === '.tmj' || ext === '.json') {
      let map;
      try {
        map = JSON.parse(new TextDecoder().decode(bytes));
      } catch {
        return { bytes, tiledJson: false }; // the game names the line
      }
      // Written again only when inflated: every value but the layers' data keeps its value.
      if (await inflateLayers(map)) return { bytes: encode(map), tiledJson: false };
    }
    return { bytes, tiledJson: false };
  }

  // Opens a stage file, given by its name and a function that reads its bytes: a new game on it,
  // or the reason it cannot be played shown on the page while the game that ran goes on. One
  // file at a time, in the order they were given.
  let opening = Promise.resolve();
  function openStageBytes(name, read, shownName = name) {
    opening = opening.then(async () => {
      try {
        stageFile = { name, ...(await stageData(name, await read())) };
        if (Module._kelvane_open_stage() === 1) {
          if (editing) KelvaneEditor.hide(); // a link put in the address: played, as always
          opened = { ...stageFile, fromLink: name === LINK_NAME }; // what Edit then starts from
          setPaused(false); // a new game on it: it is seen at once
          linkable = stageFile.tiledJson || /\.(tmj|json)$/i.test(name) ? stageFile.bytes : null;
          stageLink.hidden = !linkable;
          linkStatus.textContent = '';
          stageError.hidden = true;
          stageName.textContent = shownName;
          stageBack.hidden = false;
          runTime.textContent = '';
        }
      } catch (e) {
        showStageError('cannot play the stage ' + reason(e));
      } finally {
        stageFile = null;
        ++stats.stagesOpened;
      }
    });
    return opening;
  }
  async function readFile(file) {
    try {
      return new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      throw new Error(`${file.name}: cannot open file (${reason(e)})`);
    }
  }
  const openStage = (file) => openStageBytes(file.name, () => readFile(file));

  // A share link: the address's fragment is "#stage=" and the stage's Tiled JSON, compressed as
  // raw deflate (RFC 1951), in base64url without padding. The page only unpacks it; the game
  // reads the JSON as it reads an opened .tmj, with the same rules and messages. A link whose
  // text cannot be unpacked says so, and the stage that ran goes on.
  const LINK_NAME = 'link.tmj';
  const MAX_LINK_BYTES = 4 << 20; // far more than the largest stage's JSON; the game names a map cut there
  async function linkBytes(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) {
      throw new Error(`${LINK_NAME}: the link is damaged: its text is not base64url`);
    }
    try {
      return await inflate(text.replace(/-/g, '+').replace(/_/g, '/'), 'deflate-raw', MAX_LINK_BYTES);
    } catch (e) {
      throw new Error(`${LINK_NAME}: the link is damaged: its stage cannot be unpacked (${reason(e)})`);
    }
  }
  function openLink() {
    const match = /^#stage=(.*)$/s.exec(location.hash);
    if (match) openStageBytes(LINK_NAME, () => linkBytes(match[1]), 'the stage in the link');
  }
  // The link of the stage played (a Tiled map), put in the address bar and copied where the
  // browser allows it.
  stageLink.addEventListener('click', async (event) => {
    if (event.detail > 0) stageLink.blur();
    const json = editing ? KelvaneEditor.tiledJson() : linkable;
    if (!json) return;
    const deflated = new Blob([json]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    const text = toBase64(new Uint8Array(await new Response(deflated).arrayBuffer()))
      .replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    const url = location.href.replace(/#.*$/s, '') + '#stage=' + text;
    history.replaceState(null, '', url);
    try {
      await navigator.clipboard.writeText(url);
      linkStatus.textContent = 'link copied';
    } catch {
      linkStatus.textContent = 'the link is in the address bar';
    }
  });
  addEventListener('hashchange', () => {
    if (!stageBar.hidden) openLink();
  });

  // In the stage maker, a file opened or dropped is one to edit.
  const openFile = (file) => (editing ? KelvaneEditor.open(file) : openStage(file));
  stageInput.addEventListener('change', () => {
    const file = stageInput.files[0];
    stageInput.value = ''; // the same file again is a change too
    document.activeElement?.blur(); // the keys are the game's
    if (file) openFile(file);
  });
  document.getElementById('stage-open').addEventListener('click', () => stageInput.click());
  stageBack.addEventListener('click', () => {
    document.activeElement?.blur();
    if (Module._kelvane_open_game_stage() !== 1) return;
    opened = null;
    setPaused(false);
    if (location.hash) history.replaceState(null, '', location.pathname + location.search); // a reload keeps to it
    linkable = null;
    stageLink.hidden = true;
    linkStatus.textContent = '';
    stageError.hidden = true;
    stageName.textContent = '';
    stageBack.hidden = true;
    runTime.textContent = '';
  });
  addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = stageBar.hidden ? 'none' : 'copy';
  });
  addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file && !stageBar.hidden) openFile(file);
  });

  // The edited stage played (editor.js): `json`, its Tiled map, is what a link of it carries.
  function playing(name, json) {
    opened = null;
    setPaused(false);
    if (location.hash) history.replaceState(null, '', location.pathname + location.search); // not the link's stage
    linkable = json;
    stageLink.hidden = false;
    linkStatus.textContent = '';
    stageError.hidden = true;
    stageName.textContent = name;
    stageBack.hidden = false;
    runTime.textContent = '';
  }

  return {
    runtimeReady: false,
    stats,
    // For the stage maker (editor.js).
    setEditing,
    playing,
    readFile,
    stageData,
    reason,
    // Calls `call` with `file` ({ name, bytes, tiledJson }) as the stage file the game reads.
    withStageFile(file, call) {
      stageFile = file;
      try {
        return call();
      } finally {
        stageFile = null;
      }
    },
    takeOpened() {
      const file = opened;
      opened = null;
      return file;
    },
    clearStageError: () => { stageError.hidden = true; },
    pack: (entries) => {
      for (const [name, text] of Object.entries(entries)) packed.set(name, text);
    },
    // The game's code from kelvane-pack.js, for kelvane.js.
    async code() {
      if (!packed.has('kelvane.wasm')) throw new Error('kelvane.wasm: cannot load the game (kelvane-pack.js does not carry it)');
      try {
        return await unpack('kelvane.wasm');
      } catch (e) {
        throw new Error(`kelvane.wasm: cannot load the game (${reason(e)})`);
      }
    },
    showError,
    showStageError,
    showRunTime: (text) => { runTime.textContent = text; },
    stageFile: () => stageFile,
    keyMask: () => held | touched,
    paused: () => paused || editing, // no frame runs while the stage maker is shown either
    // The gamepads of the standard mapping, each as the game reads it: D-pad left, right and
    // down, the left stick's x and y (-1 .. 1, down positive), the south and west face buttons.
    // None while the page is not in front.
    pads() {
      if (document.hidden || !navigator.getGamepads) return [];
      const pressed = (pad, i) => (pad.buttons[i] && pad.buttons[i].pressed ? 1 : 0);
      return [...navigator.getGamepads()]
        .filter((pad) => pad && pad.connected && pad.mapping === 'standard')
        .map((pad) => [pressed(pad, 14), pressed(pad, 15), pressed(pad, 13), pad.axes[0] || 0, pad.axes[1] || 0,
          pressed(pad, 0), pressed(pad, 2)]);
    },
    wantFile: (name) => { wanted.push(name); },
    // The file's size, -1 when it could not be fetched, -2 when it has not been yet.
    fileSize(name) {
      const f = files.get(name);
      return !f ? -2 : f.bytes ? f.bytes.length : -1;
    },
    fileBytes: (name) => files.get(name).bytes,
    fileError: (name) => files.get(name).error,
    present(rgba, width, height) {
      if (!image || image.width !== width || image.height !== height) image = context.createImageData(width, height);
      image.data.set(rgba);
      context.putImageData(image, 0, 0);
      if (++stats.frames === 1) stats.firstFrameMs = performance.now();
      if (stats.playAsked !== null) { // the first frame of a stage played from the stage maker
        stats.playToFrameMs = performance.now() - stats.playAsked;
        stats.playAsked = null;
      }
    },
    async start() {
      Module._kelvane_list_data_files();
      for (const name of wanted) {
        await fetchFile(name);
        const started = Module._kelvane_start();
        if (started === 1) {
          stageBar.hidden = false; // a stage of one's own may be opened now, and the stage maker used
          openLink();
        }
        if (started !== 2) return; // frames run, or the error is shown
      }
    },
  };
})();

var Module = {
  onRuntimeInitialized: () => {
    KelvanePage.runtimeReady = true;
    KelvanePage.start();
  },
  // Before the runtime is ready, an abort is the code that could not be loaded or compiled; the
  // first reason told stays on the page.
  onAbort: (what) => {
    if (!document.getElementById('error').hidden) return;
    KelvanePage.showError(KelvanePage.runtimeReady ? 'The game stopped: ' + what : 'kelvane.wasm: cannot load the game (' + what + ')');
  },
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
};

if (new URLSearchParams(location.search).has('test')) {
  window.kelvaneTest = {
    restart: (movie) => Module.ccall('kelvane_test_restart', 'number', ['string'], [movie]) === 1,
    step: (count) => { Module._kelvane_test_step(count); },
    keys: () => KelvanePage.keyMask(),
  };
}

// The game's code, loaded once the page is ready for it: kelvane-pack.js and kelvane.js side by
// side, then kelvane.wasm from the pack, compiled for kelvane.js. Scripts load from the disk too,
// so the page plays when opened as a file. What cannot be loaded is named on the page (the first
// failure only: the others follow from it).
(() => {
  const fail = (e) => {
    if (document.getElementById('error').hidden) KelvanePage.showError(e && e.message ? e.message : String(e));
  };
  const load = (src) => new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.async = true;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`${src}: cannot load the game`));
    document.body.append(script);
  });
  const code = load('kelvane-pack.js').then(() => KelvanePage.code());
  code.catch(fail);
  Module.instantiateWasm = (imports, receive) => {
    code.then((bytes) => WebAssembly.instantiate(bytes, imports).catch((e) => {
      throw new Error(`kelvane.wasm: cannot load the game (${e})`);
    })).then(({ instance, module }) => receive(instance, module), fail);
    return {}; // the exports come through receive
  };
  load('kelvane.js').catch(fail);
})();
