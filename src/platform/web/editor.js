'use strict';
// The stage maker in the page: Edit shows the whole stage, the tile sheet's tiles to paint with and
// the tools; Play plays the stage being edited from its start. The stage itself, its rules, its
// picture and its history are the game's (editor_calls.cpp, one editor for the page, reached
// through the calls the page gives at start); this file only draws what it is told changed and
// turns the mouse, the fingers and the keys into its operations. The stage is kept in the browser's
// local storage after each change, and comes back with the page.
var Kelvane = Kelvane || {};

Kelvane.editor = (() => {
  const TILE = 16; // pixels a side
  const EMPTY = -1; // the tile of an empty cell
  const EDITED = 'your stage'; // the edited stage, as the bar and the game's messages name it
  const KEPT = 'the stage kept in this browser';
  const STORE = 'kelvane-stage';
  const STORE_NAME = 'kelvane-stage-name'; // the name Save gives its files: the last file opened
  const NEW_NAME = 'kelvane-stage';
  const ZOOMS = [0.5, 1, 1.5, 2, 3, 4, 6]; // the zooms offered: screen pixels to a stage pixel
  const STORE_ZOOM = 'kelvane-editor-zoom'; // the zoom the player chose last, for the next visit
  const FIT_MOST = 3; // the zoom first chosen is the largest up to this at which every row fits

  const $ = (id) => document.getElementById(id);
  const panel = $('editor');
  const view = $('edit-view');
  const sheet = $('edit-sheet');
  const canvas = $('edit-stage');
  const context = canvas.getContext('2d', { alpha: false });
  const gridLines = $('edit-grid-lines');
  const thingsCanvas = $('edit-things');
  const startMark = $('edit-start');
  const goalMark = $('edit-goal');
  const cursor = $('edit-cursor');
  const palette = $('palette');
  const status = $('edit-status');
  const confirmDialog = $('confirm');

  const reason = (e) => (e && e.message ? e.message : String(e));
  // Given by the page at start: `game`, the game's stage maker calls (Kelvane.game.editor); `Result`,
  // what they answer; read(file), a file as the stage the game reads ({ name, bytes, kind });
  // tell(message), the stage bar's message (null for none); showing(on), the stage maker shown in
  // place of the game or put away; takePlayed(), the stage file played since the last time, if
  // any; play(name, json), the edited stage played, true when it plays; opened(), a file dealt with.
  let game = null;
  let Result = null;
  let page = null;
  const columns = () => game.size().columns;
  const rows = () => game.size().rows;

  let begun = false;
  let active = false; // shown, in place of the game
  let tool = 'paint';
  let tile = 0; // the tile painted
  let scale = 0; // the zoom, chosen when first shown; then only the player changes it
  let top = 0; // where the panel starts, below the page's bar
  let scroll = [0, 0]; // the view's, while the game is played
  let keepFailed = false;
  let fileName = NEW_NAME;
  let gesture = null; // on the stage (below)
  let keyCell = { column: 0, row: 0 }; // the cell the keys act on: the last one pointed at, or moved to

  // The stage image on the canvas: the block the game says changed, or all of it when the canvas
  // was made anew for a new size (then fitted to the view again).
  function drawImage() {
    const image = game.image();
    if (!image) return;
    const { width, height } = image;
    let [x, y, w, h] = image.change;
    if (canvas.width !== width || canvas.height !== height) {
      [canvas.width, canvas.height] = [width, height];
      [x, y, w, h] = [0, 0, width, height];
      fit();
    }
    if (w <= 0 || h <= 0) return;
    context.putImageData(new ImageData(image.pixels, width, height), 0, 0, x, y, w, h);
  }

  // A box over the stage, in stage pixels.
  function place(element, x, y, w, h) {
    element.style.left = x * scale + 'px';
    element.style.top = y * scale + 'px';
    element.style.width = w * scale + 'px';
    element.style.height = h * scale + 'px';
  }

  // The things drawn with their pictures over the stage image, at its size.
  let art = null; // the pictures as canvases, by name
  function drawThings() {
    if (!art) {
      art = {};
      for (const name of ['spikes', 'gem', 'target', 'checkpoint', 'walker']) {
        const pixels = game.thingArt(name);
        const drawn = document.createElement('canvas');
        [drawn.width, drawn.height] = [pixels.width, pixels.height];
        drawn.getContext('2d').putImageData(pixels, 0, 0);
        art[name] = drawn;
      }
    }
    const { width, height } = game.size();
    if (thingsCanvas.width !== width || thingsCanvas.height !== height) [thingsCanvas.width, thingsCanvas.height] = [width, height];
    const c = thingsCanvas.getContext('2d');
    c.clearRect(0, 0, width, height);
    for (const { kind, box: [x, y, w, h], right } of game.things()) {
      if (kind === 'spikes') {
        for (let ty = y; ty < y + h; ty += TILE)
          for (let tx = x; tx < x + w; tx += TILE) {
            const [pw, ph] = [Math.min(TILE, x + w - tx), Math.min(TILE, y + h - ty)];
            c.drawImage(art.spikes, 0, 0, pw, ph, tx, ty, pw, ph);
          }
      } else if (kind === 'walker' && right) {
        c.save();
        c.translate(x + w, y);
        c.scale(-1, 1);
        c.drawImage(art.walker, 0, 0);
        c.restore();
      } else {
        c.drawImage(art[kind], x, y);
      }
    }
  }

  function showMarks() {
    drawThings();
    const { start, goal } = game.marks();
    startMark.hidden = !start;
    if (start) place(startMark, start[0] - TILE / 2, start[1] - 1.5 * TILE, TILE, 1.5 * TILE); // the hero's feet at the start
    goalMark.hidden = !goal;
    if (goal) {
      const [gx, gy, gw, gh] = goal;
      if (gw === 0 && gh === 0) place(goalMark, gx - 4, gy - 4, 8, 8);
      else place(goalMark, gx, gy, gw, gh);
    }
  }

  const undoButton = $('edit-undo');
  const redoButton = $('edit-redo');
  function showState() {
    const history = game.history();
    undoButton.disabled = !history.undo;
    redoButton.disabled = !history.redo;
    $('edit-size-text').textContent = `${columns()} \u00d7 ${rows()}`;
    // A size button that can do nothing is disabled, and says why.
    for (const b of sizeButtons) {
      const problem = game.resizeProblem(Number(b.dataset.side), Number(b.dataset.count));
      if (problem && document.activeElement === b) toolbar.step(b, 1);
      b.disabled = problem !== null;
      b.title = problem ? `${b.getAttribute('aria-label')}: not possible, ${problem}` : b.getAttribute('aria-label');
    }
    toolbar.keep();
  }

  // The panel below the bar, and the stage at the zoom: when first shown, the zoom the player chose
  // on an earlier visit, or else the largest whole zoom (up to FIT_MOST) at which all its rows fit
  // the view; from then on the zoom the player chose, whatever the stage's size or the window's.
  function storedZoom() {
    try {
      const zoom = Number(localStorage.getItem(STORE_ZOOM));
      return ZOOMS.includes(zoom) ? zoom : 0;
    } catch {
      return 0; // no storage
    }
  }
  function fit(barHeight = top) {
    top = barHeight;
    if (!active) return;
    panel.style.top = top + 'px';
    if (!scale) scale = storedZoom() || Math.max(1, Math.min(FIT_MOST, Math.floor(view.clientHeight / game.size().height)));
    const { width, height } = game.size();
    sheet.style.width = width * scale + 'px';
    sheet.style.height = height * scale + 'px';
    gridLines.style.backgroundSize = `${TILE * scale}px ${TILE * scale}px`;
    showMarks();
    const at = ZOOMS.indexOf(scale);
    $('edit-zoom-text').textContent = scale + '\u00d7';
    for (const [button, end, name] of [[zoomOut, 0, 'Zoom out'], [zoomIn, ZOOMS.length - 1, 'Zoom in']]) {
      button.disabled = at === end;
      button.title = at === end ? `${name}: the stage is already at ${scale}\u00d7, the ${end ? 'most' : 'least'}` : `${name} (Ctrl+wheel, or pinch)`;
    }
  }
  // The zoom `next`, the stage's point under the screen point (x, y) (the view's middle if none)
  // staying under it.
  function zoomTo(next, x, y) {
    if (next === scale || !ZOOMS.includes(next)) return;
    const v = view.getBoundingClientRect();
    [x, y] = [x ?? v.left + v.width / 2, y ?? v.top + v.height / 2];
    const s = sheet.getBoundingClientRect();
    const [sx, sy] = [(x - s.left) / scale, (y - s.top) / scale];
    scale = next;
    try {
      localStorage.setItem(STORE_ZOOM, String(scale));
    } catch {
      // kept for this visit only
    }
    fit();
    const t = sheet.getBoundingClientRect();
    view.scrollBy(t.left + sx * scale - x, t.top + sy * scale - y);
  }
  // The next zoom in (+1) or out (-1).
  const zoomStep = (by, x, y) => zoomTo(ZOOMS[Math.max(0, Math.min(ZOOMS.length - 1, ZOOMS.indexOf(scale) + by))], x, y);
  const zoomIn = $('edit-zoom-in');
  const zoomOut = $('edit-zoom-out');
  zoomIn.addEventListener('click', () => zoomStep(1));
  zoomOut.addEventListener('click', () => zoomStep(-1));
  let wheel = 0; // Ctrl+wheel: one zoom for each notch of the wheel (a touchpad's pinch adds up)
  view.addEventListener('wheel', (event) => {
    if (!event.ctrlKey) return;
    event.preventDefault(); // not the browser's zoom of the page
    wheel += event.deltaY * [1, 40, 800][event.deltaMode]; // pixels, lines or pages
    if (Math.abs(wheel) < 50) return;
    zoomStep(wheel < 0 ? 1 : -1, event.clientX, event.clientY);
    wheel = 0;
  }, { passive: false });

  // Whatever an operation changed shown. A refusal is shown with its reason, after `prefix`. True
  // when it was done.
  function shown(result, prefix = '') {
    page.tell(result === Result.Refused ? prefix + game.problem() : null);
    refresh();
    return result === Result.Done;
  }
  function refresh() {
    drawImage();
    showMarks();
    showState();
  }
  // An operation done: shown, then kept in the browser.
  function done(result, prefix) {
    const ok = shown(result, prefix);
    if (ok) keep();
    return ok;
  }

  const tiledJson = (name = EDITED) => game.tiledJson(name);
  function keep() {
    try {
      localStorage.setItem(STORE, tiledJson(KEPT));
      localStorage.setItem(STORE_NAME, fileName);
    } catch (e) {
      if (!keepFailed) page.tell(`the stage cannot be kept in this browser (${reason(e)}): Save keeps it in a file`);
      keepFailed = true;
    }
  }

  // The stage now edited came from the file `name`: Save names its files after it.
  function named(name) {
    fileName = name.replace(/\.[^.]*$/, '') || NEW_NAME;
    keep();
  }

  // A stage file ({ name, bytes, kind }, as the page reads one) to edit from now on.
  const openData = (stage) => shown(game.open(stage), 'cannot edit the stage ');

  // The editor, on the game's own stage or the one kept in the browser, and its tiles.
  function begin() {
    if (begun) return true;
    if (game.begin() !== Result.Done) {
      page.tell('the stage maker cannot begin: ' + game.problem());
      return false;
    }
    begun = true;
    makePalette();
    let kept = null;
    try {
      kept = localStorage.getItem(STORE);
      fileName = localStorage.getItem(STORE_NAME) || NEW_NAME;
    } catch {
      // no storage: the game's stage
    }
    if (kept !== null) {
      const stage = { name: KEPT, bytes: new TextEncoder().encode(kept), kind: 'TiledJson' };
      if (shown(game.open(stage), 'cannot edit ')) game.forgetHistory(); // undoing stops at the stage as it was left
    }
    return true;
  }

  // The palette: a button for each tile of the sheet that shows anything, drawn from it (a tile
  // without art would paint an invisible wall; the stage shows those it has marked).
  function makePalette() {
    const pixels = game.sheet();
    const [width, height] = [pixels.width, pixels.height];
    const drawn = document.createElement('canvas');
    [drawn.width, drawn.height] = [width, height];
    drawn.getContext('2d').putImageData(pixels, 0, 0);
    const url = `url(${drawn.toDataURL()})`;
    const size = 32; // a tile's button shows it twice its size
    const buttons = [];
    for (let n = 0; n < game.tileCount(); ++n) {
      if (!game.hasArt(n)) continue;
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.tile = n;
      button.setAttribute('aria-label', 'Tile ' + n);
      button.setAttribute('aria-pressed', 'false');
      button.tabIndex = -1;
      Object.assign(button.style, {
        backgroundImage: url,
        backgroundSize: `${(width / TILE) * size}px ${(height / TILE) * size}px`,
        backgroundPosition: `${-(n % 16) * size}px ${-Math.floor(n / 16) * size}px`,
      });
      buttons.push(button);
    }
    palette.replaceChildren(...buttons);
    chooseTile(Number(buttons[0]?.dataset.tile ?? 0));
  }
  // A tile without art chosen by Pick gets a button of its own at the palette's end, striped as the
  // stage marks its cells, so that the choice shows; it stays until the palette is made again.
  function unseenTileButton(n) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.tile = n;
    button.setAttribute('aria-label', `Tile ${n}, unseen in the game`);
    button.title = `Tile ${n} has no picture: a wall the game does not show`;
    button.tabIndex = -1;
    button.style.backgroundImage = 'repeating-linear-gradient(-45deg, #ff40ff 0 2px, #000 2px 8px)';
    palette.append(button);
  }
  function chooseTile(n) {
    tile = n;
    if (![...palette.children].some((b) => Number(b.dataset.tile) === n)) unseenTileButton(n);
    for (const b of palette.children) b.setAttribute('aria-pressed', String(Number(b.dataset.tile) === n));
    const chosen = palette.querySelector('[aria-pressed="true"]');
    if (chosen) {
      tiles.stop(chosen);
      chosen.scrollIntoView({ block: 'nearest', inline: 'nearest' }); // in a palette that scrolls, shown
    }
    if (tool !== 'fill' && tool !== 'paint') chooseTool('paint');
  }
  // One Tab stop for a row of buttons (the tools, the tiles): the arrows, Home and End move
  // along it, so that Tab goes from the tools to the tiles to the stage.
  function oneStop(container, items) {
    const enabled = () => items().filter((b) => !b.disabled);
    const stop = (button) => {
      for (const b of items()) b.tabIndex = b === button ? 0 : -1;
    };
    const step = (from, by) => {
      const list = enabled();
      const next = list[(list.indexOf(from) + by + list.length) % list.length];
      if (next) {
        stop(next);
        next.focus();
      }
    };
    container.addEventListener('keydown', (event) => {
      const list = enabled();
      const at = list.indexOf(document.activeElement);
      if (at < 0 || event.ctrlKey || event.altKey || event.metaKey) return;
      const to = { ArrowLeft: at - 1, ArrowRight: at + 1, Home: 0, End: list.length - 1 }[event.key];
      if (to === undefined) return;
      event.preventDefault();
      step(list[0], to);
    });
    container.addEventListener('focusin', (event) => {
      if (items().includes(event.target)) stop(event.target);
    });
    // A stop that is there to take the focus (the first button when it is not).
    const keep = () => {
      const list = enabled();
      if (!list.some((b) => b.tabIndex === 0)) stop(list[0]);
    };
    return { stop, step, keep };
  }
  const tiles = oneStop(palette, () => [...palette.children]);
  palette.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (button) chooseTile(Number(button.dataset.tile));
  });

  const toolButtons = [...document.querySelectorAll('#edit-tools [data-tool]')];
  const sizeButtons = [...document.querySelectorAll('#edit-size button')];
  const toolbar = oneStop($('edit-tools'), () => [...document.querySelectorAll('#edit-tools button')]);
  toolbar.stop(toolButtons[0]);
  function chooseTool(name) {
    if (gesture?.id === 'keys') dropGesture(); // a rectangle begun with the keys
    tool = name;
    for (const b of toolButtons) b.setAttribute('aria-pressed', String(b.dataset.tool === name));
  }
  for (const b of toolButtons) b.addEventListener('click', () => chooseTool(b.dataset.tool));
  chooseTool('paint');

  function showGrid(on) {
    gridLines.hidden = !on;
    $('edit-grid').setAttribute('aria-pressed', String(on));
  }
  $('edit-grid').addEventListener('click', () => showGrid(gridLines.hidden));

  const undo = () => done(game.undo());
  const redo = () => done(game.redo());
  undoButton.addEventListener('click', undo);
  redoButton.addEventListener('click', redo);

  for (const b of sizeButtons) {
    b.addEventListener('click', () => done(game.resize(Number(b.dataset.side), Number(b.dataset.count))));
  }

  // A question before work is discarded: true when the player agrees (answered as the button is
  // pressed; Escape is a no).
  let answer = null;
  function ask(question) {
    $('confirm-text').textContent = question;
    confirmDialog.showModal();
    return new Promise((resolve) => { answer = resolve; });
  }
  function answered(yes) {
    const resolve = answer;
    answer = null;
    if (confirmDialog.open) confirmDialog.close();
    resolve?.(yes);
  }
  $('confirm-yes').addEventListener('click', () => answered(true));
  $('confirm-no').addEventListener('click', () => answered(false));
  confirmDialog.addEventListener('close', () => answered(false));
  for (const [id, question, operation] of [
    ['edit-new', 'Discard the stage being edited for a new one?', 'newStage'],
    ['edit-reset', "Discard the stage being edited for the game's own stage?", 'reset'],
  ]) {
    $(id).addEventListener('click', async () => {
      if (!(await ask(question + ' (Undo brings it back until the page is closed.)'))) return;
      fileName = NEW_NAME;
      done(game[operation]());
    });
  }

  // Downloads: the Tiled map, or the game's stage file.
  function download(name, bytes) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }
  $('edit-save').addEventListener('click', () => download(fileName + '.tmj', tiledJson()));
  $('edit-save-dat').addEventListener('click', () => {
    download(fileName + '.dat', game.stageFile());
  });

  // The mouse and the fingers on the stage. One gesture at a time: a stroke of paint (or erasure),
  // a rectangle being dragged (fill, goal), or, with two fingers, a scroll.
  const fingers = new Map(); // pointer id to [x, y]
  const PINCH_LEAST = Math.log(1.25); // the least spread (or closing) of two fingers that zooms
  const middle = () => {
    const points = [...fingers.values()];
    return [0, 1].map((i) => points.reduce((sum, p) => sum + p[i], 0) / points.length);
  };
  const spread = () => {
    const [a, b] = fingers.values();
    return Math.max(1, Math.hypot(a[0] - b[0], a[1] - b[1]));
  };
  function cellAt(event) {
    const r = sheet.getBoundingClientRect();
    const [x, y] = [Math.floor((event.clientX - r.left) / scale), Math.floor((event.clientY - r.top) / scale)];
    return { x, y, column: Math.floor(x / TILE), row: Math.floor(y / TILE) };
  }
  const inside = (c) => c.column >= 0 && c.row >= 0 && c.column < columns() && c.row < rows();

  function paintCell(column, row) {
    if (!inside({ column, row }) || game.pick(column, row) === gesture.tile) return;
    game.paint(column, row, gesture.tile);
    gesture.changed = true;
  }
  // Every cell on the line from the last cell painted to `cell`, so that a quick drag leaves no gap.
  function strokeTo(cell) {
    let [c, r] = [gesture.last.column, gesture.last.row];
    const [dc, dr] = [Math.abs(cell.column - c), -Math.abs(cell.row - r)];
    const [sc, sr] = [Math.sign(cell.column - c), Math.sign(cell.row - r)];
    for (let err = dc + dr; ;) {
      paintCell(c, r);
      if (c === cell.column && r === cell.row) break;
      const e2 = 2 * err;
      if (e2 >= dr) [err, c] = [err + dr, c + sc];
      if (e2 <= dc) [err, r] = [err + dc, r + sr];
    }
    gesture.last = cell;
    drawImage();
  }
  // The rectangle between the gesture's first and last cells, within the stage.
  function block() {
    const clamp = (v, n) => Math.max(0, Math.min(n - 1, v));
    const [c0, c1] = [gesture.anchor.column, gesture.last.column].map((v) => clamp(v, columns())).sort((a, b) => a - b);
    const [r0, r1] = [gesture.anchor.row, gesture.last.row].map((v) => clamp(v, rows())).sort((a, b) => a - b);
    return [c0, r0, c1 - c0 + 1, r1 - r0 + 1];
  }
  function showCursor(cell) {
    if (gesture?.anchor) {
      const [c, r, w, h] = block();
      place(cursor, c * TILE, r * TILE, w * TILE, h * TILE);
    } else if (cell && inside(cell)) {
      place(cursor, cell.column * TILE, cell.row * TILE, TILE, TILE);
    } else {
      cursor.hidden = true;
      status.textContent = '';
      return;
    }
    cursor.hidden = false;
    if (cell && inside(cell)) status.textContent = `column ${cell.column}, row ${cell.row}`;
  }

  // A gesture given up (a second finger came down, Escape): a stroke's paint taken back, leaving
  // nothing of it to redo.
  function dropGesture() {
    if (gesture && 'last' in gesture && !gesture.anchor) {
      game.cancelStroke();
      refresh();
    }
    gesture = null;
    showCursor(null);
  }

  sheet.addEventListener('contextmenu', (event) => event.preventDefault());
  // A gesture begun at a cell by `who` (a pointer's id, or 'keys'); `second`: with the right
  // button (erase, empty, remove). Paint, Pick and Start act at once; a stroke or a rectangle
  // goes on until it is finished.
  function beginGesture(who, cell, second) {
    switch (tool) {
      case 'paint':
      case 'erase':
        game.beginStroke();
        gesture = { id: who, tile: second || tool === 'erase' ? EMPTY : tile, last: cell, changed: false };
        strokeTo(cell);
        break;
      case 'fill':
        gesture = { id: who, tile: second ? EMPTY : tile, anchor: cell, last: cell };
        break;
      case 'goal':
        if (second) done(game.removeGoal());
        else gesture = { id: who, goal: true, anchor: cell, last: cell };
        break;
      case 'pick': {
        const picked = game.pick(cell.column, cell.row);
        if (picked >= 0) chooseTile(picked);
        else if (picked === EMPTY) chooseTool('erase');
        break;
      }
      case 'start':
        done(second ? game.removeStart() : game.placeStart(cell.column * TILE + TILE / 2, (cell.row + 1) * TILE));
        break;
      case 'spikes':
        if (second) removeThing(cell);
        else gesture = { id: who, spikes: true, anchor: cell, last: cell };
        break;
      case 'gem':
      case 'target':
      case 'checkpoint':
      case 'walker-left':
      case 'walker-right':
        // Its box's bottom centre at the cell's: a gem, a target or a walker fills the cell, a
        // checkpoint the cell and the one above.
        if (second) removeThing(cell);
        else done(game.placeThing(tool.replace(/-.*/, ''), cell.column * TILE + TILE / 2, (cell.row + 1) * TILE, 0, 0,
          tool === 'walker-right'));
        break;
    }
    showCursor(cell);
  }
  // The right button on a thing tool: the last thing at the cell's middle goes.
  const removeThing = (cell) => done(game.removeThingAt(cell.column * TILE + TILE / 2, cell.row * TILE + TILE / 2));
  function moveGesture(cell) {
    if (gesture.anchor) gesture.last = cell;
    else strokeTo(cell);
  }
  function finishGesture() {
    const g = gesture;
    const [c, r, w, h] = g.anchor ? block() : [];
    gesture = null;
    if (g.spikes) done(game.placeThing('spikes', c * TILE, r * TILE, w * TILE, h * TILE));
    else if (g.anchor && !g.goal) done(game.fill(c, r, w, h, g.tile));
    else if (g.goal) done(game.placeGoal(c * TILE, r * TILE, w * TILE, h * TILE));
    else {
      game.endStroke();
      done(Result.Done);
    }
  }

  sheet.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch') {
      fingers.set(event.pointerId, [event.clientX, event.clientY]);
      if (fingers.size > 1) {
        dropGesture();
        gesture = { scroll: middle(), spread: spread(), zoom: scale };
        return;
      }
    } else if (event.button !== 0 && event.button !== 2) {
      return;
    }
    if (gesture) return;
    event.preventDefault();
    keyCell = cellAt(event);
    sheet.focus({ preventScroll: true });
    sheet.setPointerCapture(event.pointerId);
    beginGesture(event.pointerId, keyCell, event.button === 2);
  });
  sheet.addEventListener('pointermove', (event) => {
    if (fingers.has(event.pointerId)) fingers.set(event.pointerId, [event.clientX, event.clientY]);
    if (gesture?.scroll) {
      // Two fingers: the stage follows their middle, and zooms to the zoom nearest to how far
      // they have spread (or closed) since they came down, once that is a quarter or more.
      const now = middle();
      view.scrollBy(gesture.scroll[0] - now[0], gesture.scroll[1] - now[1]);
      gesture.scroll = now;
      const spreading = Math.log(spread() / gesture.spread);
      if (Math.abs(spreading) < PINCH_LEAST) return; // fingers that only scroll, or one moved before the other
      const wanted = Math.log(gesture.zoom) + spreading;
      const nearest = ZOOMS.reduce((a, b) => (Math.abs(Math.log(b) - wanted) < Math.abs(Math.log(a) - wanted) ? b : a));
      zoomTo(nearest, now[0], now[1]);
      return;
    }
    const cell = cellAt(event);
    if (gesture && gesture.id === event.pointerId) moveGesture(cell);
    showCursor(cell);
  });
  function pointerEnds(event) {
    fingers.delete(event.pointerId);
    if (gesture?.scroll) {
      if (fingers.size === 0) gesture = null;
      return;
    }
    if (!gesture || gesture.id !== event.pointerId) return;
    if (event.type === 'pointercancel') {
      dropGesture();
      return;
    }
    keyCell = cellAt(event);
    finishGesture();
    showCursor(event.pointerType === 'mouse' ? keyCell : null);
  }
  sheet.addEventListener('pointerup', pointerEnds);

  // The keys on the focused stage: the arrows move the cell, Space or Enter uses the tool there
  // (with Shift, as the right button does), a second one finishes a rectangle, Escape gives it up,
  // Delete empties the cell.
  const MOVES = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  function stageKey(event) {
    const byKeys = gesture?.id === 'keys';
    if (MOVES[event.key]) {
      const [dc, dr] = MOVES[event.key];
      keyCell = {
        column: Math.max(0, Math.min(columns() - 1, keyCell.column + dc)),
        row: Math.max(0, Math.min(rows() - 1, keyCell.row + dr)),
      };
      if (byKeys) moveGesture(keyCell);
      showCursor(keyCell);
      cursor.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    } else if ((event.key === ' ' || event.key === 'Enter') && !event.repeat) {
      if (byKeys) finishGesture();
      else if (!gesture) {
        beginGesture('keys', keyCell, event.shiftKey);
        if (gesture && !gesture.anchor) finishGesture(); // one cell painted
      }
      showCursor(keyCell);
    } else if (event.key === 'Escape' && byKeys) {
      dropGesture();
      showCursor(keyCell);
    } else if (event.key === 'Delete' || event.key === 'Backspace') {
      done(game.erase(keyCell.column, keyCell.row));
    } else {
      return;
    }
    event.preventDefault();
  }
  sheet.addEventListener('focus', () => showCursor(keyCell));
  sheet.addEventListener('blur', () => {
    if (gesture?.id === 'keys') dropGesture();
    showCursor(null);
  });
  sheet.addEventListener('pointercancel', pointerEnds);
  sheet.addEventListener('pointerleave', () => {
    if (!gesture) showCursor(document.activeElement === sheet ? keyCell : null);
  });

  // The stage maker shown, the game's frames stopped. A stage played from a file or a link since
  // the last time is what it edits then (Undo gives back the one it had).
  function enter() {
    if (!begin()) return;
    const played = page.takePlayed();
    if (played && openData(played)) named(played.fromLink ? NEW_NAME : played.name);
    active = true;
    panel.hidden = false;
    page.showing(true);
    fit(document.getElementById('bar').offsetHeight); // as the layout gives it, before the first zoom is chosen
    refresh();
    view.scrollTo(scroll[0], scroll[1]);
  }
  // The stage maker put away, as it is, for the game.
  function hide() {
    if (gesture) dropGesture();
    scroll = [view.scrollLeft, view.scrollTop];
    active = false;
    panel.hidden = true;
    page.showing(false);
  }
  // The edited stage played from its start, a new game on it.
  function play() {
    if (gesture) dropGesture();
    if (page.play(EDITED, new TextEncoder().encode(tiledJson()))) hide();
  }

  // The stage maker's keys (the page hands them over while it is shown).
  function key(event) {
    if (event.type !== 'keydown' || confirmDialog.open) return;
    if (document.activeElement === sheet && !event.ctrlKey && !event.metaKey && !event.altKey) stageKey(event);
    if (event.defaultPrevented) return;
    const k = event.key.toLowerCase();
    if ((event.ctrlKey || event.metaKey) && !event.altKey && (k === 'z' || k === 'y')) {
      event.preventDefault();
      if (k === 'y' || event.shiftKey) redo();
      else undo();
    } else if (k === 'g' && !event.ctrlKey && !event.metaKey && !event.altKey && !event.repeat) {
      showGrid(gridLines.hidden);
    }
  }

  return {
    // The page's calls and hooks (above).
    start(given) {
      ({ game, Result } = given);
      page = given;
    },
    // Shown when put away, played when shown.
    toggle: () => (active ? play() : enter()),
    hide,
    key,
    fit,
    // Whether it waits for an answer to its question (New, Reset).
    asking: () => confirmDialog.open,
    // The edited stage's Tiled map, as its link carries it.
    tiledJson: () => new TextEncoder().encode(tiledJson()),
    // A stage file to edit, from the file picker or dropped on the page.
    async open(file) {
      try {
        if (openData(await page.read(file))) named(file.name);
      } catch (e) {
        page.tell('cannot edit the stage ' + reason(e));
      } finally {
        page.opened();
      }
    },
  };
})();
