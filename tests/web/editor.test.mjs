// The stage maker in headless Chromium, used as a player uses it: the mouse, the fingers and the
// keys on the page's own buttons and stage. What it paints is checked against the tile sheet's
// file, what it saves against kelvane-replay and kelvane-assets, what it keeps across a reload and
// in a link against what it had.
//   KELVANE_WEB_DIR   the web folder (scripts/cross-build.sh web makes it)
//   KELVANE_REPLAY    kelvane-replay of the native build
//   KELVANE_ASSETS    kelvane-assets of the native build
//   CHROMIUM          the browser (default /usr/bin/chromium)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { deflateRawSync } from 'node:zlib';
import {
  ROOT, canvasPixels, dropStageFile, given, launchBrowser, openStageFile, replayPictures, scratchDir, serve, sleep, waitFrames,
} from './lib.mjs';

const WEB_DIR = path.resolve(given('KELVANE_WEB_DIR'));
const REPLAY = given('KELVANE_REPLAY');
const ASSETS = given('KELVANE_ASSETS');

let chromium;
let site;
let dir; // the files opened
let downloads; // and the files the page saves
before(async () => {
  dir = scratchDir('editor');
  downloads = path.join(dir, 'downloads');
  mkdirSync(downloads);
  [chromium, site] = await Promise.all([launchBrowser(), serve(WEB_DIR)]);
  await chromium.browser.setDownloads(downloads);
});
after(async () => {
  site?.stop();
  await chromium?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// Tile n of the 24-bit bottom-up tile sheet as RGBA rows, read straight from the file.
function sheetTile(n) {
  const b = readFileSync(path.join(WEB_DIR, 'zorvel.bmp'));
  const offset = b.readUInt32LE(10);
  const [w, h, bits] = [b.readInt32LE(18), b.readInt32LE(22), b.readUInt16LE(28)];
  assert.equal(bits, 24);
  const stride = Math.ceil((w * 3) / 4) * 4;
  const out = [];
  for (let y = 0; y < 16; ++y) {
    for (let x = 0; x < 16; ++x) {
      const sx = (n % 16) * 16 + x, sy = Math.floor(n / 16) * 16 + y;
      const i = offset + (h - 1 - sy) * stride + sx * 3;
      out.push(b[i + 2], b[i + 1], b[i], 255);
    }
  }
  return out;
}

// A page in a fresh state: nothing kept in the browser, the game running.
// The window is narrower than the stage maker's picture of a stage of 32 columns: it scrolls.
async function open(hash = '', viewport = { width: 800, height: 700 }) {
  const page = await chromium.browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.setViewport(viewport);
  await page.goto(site.url + '?forget');
  await page.evaluate(() => localStorage.clear());
  await page.goto(site.url + '?test' + hash);
  await waitFrames(page, 1);
  return page;
}
const editing = (page) => page.evaluate(() => document.body.classList.contains('editing'));
async function edit(page) {
  assert.equal(await editing(page), false);
  await page.keyboard.press('KeyE');
  assert.equal(await editing(page), true, 'E does not show the stage maker');
}

// The mouse, in CSS pixels of the page.
const mouse = (page, type, [x, y], button = 'left') => page.send('Input.dispatchMouseEvent', {
  type, x, y, button: type === 'mouseMoved' ? 'none' : button, clickCount: 1,
  buttons: type === 'mouseReleased' ? 0 : { none: 0, left: 1, right: 2 }[button],
});
// A press at the first point, moves through the others, the release at the last.
async function drag(page, points, button = 'left') {
  await mouse(page, 'mouseMoved', points[0], 'none');
  await mouse(page, 'mousePressed', points[0], button);
  for (const p of points.slice(1)) await mouse(page, 'mouseMoved', p, button);
  await mouse(page, 'mouseReleased', points.at(-1), button);
}
const click = (page, point, button) => drag(page, [point], button);
// The centre of an element, or of a cell of the stage.
const centre = (page, selector) => page.evaluate((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2];
}, selector);
const cell = (page, column, row) => page.evaluate((c, r) => {
  const s = document.getElementById('edit-sheet').getBoundingClientRect();
  const scale = s.width / document.getElementById('edit-stage').width;
  return [s.left + (c * 16 + 8) * scale, s.top + (r * 16 + 8) * scale];
}, column, row);
const press = async (page, selector) => click(page, await centre(page, selector));
// A cell of the stage maker's picture (RGBA), read in the next frame the page draws.
const cellPixels = (page, column, row) => page.evaluate((c, r) => new Promise((resolve) => requestAnimationFrame(() => {
  const data = document.getElementById('edit-stage').getContext('2d').getImageData(c * 16, r * 16, 16, 16).data;
  resolve(Array.from(data));
})), column, row);
// The stage being edited, as the Tiled map the page saves, and its message.
const stageJson = (page) => page.evaluate(() => JSON.parse(new TextDecoder().decode(Kelvane.editor.tiledJson())));
const message = (page) => page.evaluate(() => {
  const e = document.getElementById('stage-error');
  return e.hidden ? null : e.textContent;
});
const tiles = (map) => map.layers.find((l) => l.type === 'tilelayer').data;
const marks = (map) => map.layers.filter((l) => l.type === 'objectgroup').flatMap((l) => l.objects)
  .map((o) => [o.name, o.x, o.y, o.width ?? 0, o.height ?? 0]);

// Waits for a download to be complete; its bytes.
async function downloaded(name) {
  const file = path.join(downloads, name);
  for (const end = Date.now() + 10000; !existsSync(file); await sleep(50)) {
    assert.ok(Date.now() < end, `${name} was never downloaded`);
  }
  await sleep(100); // written whole: Chromium renames the finished file into place
  return readFileSync(file);
}

// Asks for New (or Reset) and answers the page's question.
async function discardFor(page, button, answer) {
  await press(page, button);
  assert.equal(await page.evaluate(() => document.getElementById('confirm').open), true, `${button} asks nothing`);
  if (answer === 'Escape') await page.keyboard.press('Escape');
  else await press(page, answer === 'Discard' ? '#confirm-yes' : '#confirm-no');
  await page.waitForFunction(() => !document.getElementById('confirm').open, { timeout: 5000, polling: 20 });
}

describe('the stage maker', () => {
  test('paints with the mouse, and the stage it saves plays in the page as kelvane-replay --stage plays the .tmj', async (t) => {
    const page = await open();
    await edit(page);
    await discardFor(page, '#edit-new', 'Discard');
    assert.equal(await page.evaluate(() => document.getElementById('edit-size-text').textContent), '32 \u00d7 14');

    // A shelf: tile 2 dragged along row 7 (a quick drag: the cells between the points too); the
    // first painted cell is seen in the next frame.
    await press(page, '#palette [data-tile="2"]');
    await mouse(page, 'mouseMoved', await cell(page, 3, 7), 'none');
    await mouse(page, 'mousePressed', await cell(page, 3, 7));
    assert.deepEqual(await cellPixels(page, 3, 7), sheetTile(2), 'the painted tile is not seen in the next frame');
    await mouse(page, 'mouseMoved', await cell(page, 8, 7));
    await mouse(page, 'mouseReleased', await cell(page, 8, 7));
    // A pillar: Fill with tile 8 dragged over two columns and three rows; a pit: the right
    // button erases the floor under column 12.
    await press(page, '[data-tool="fill"]');
    await press(page, '#palette [data-tile="8"]');
    await drag(page, [await cell(page, 17, 11), await cell(page, 16, 10), await cell(page, 16, 9)]);
    await press(page, '[data-tool="paint"]');
    await drag(page, [await cell(page, 12, 12), await cell(page, 12, 13)], 'right');
    // The start on the floor at the left, the goal before the pillar (three cells high).
    await press(page, '[data-tool="start"]');
    await click(page, await cell(page, 2, 11));
    await press(page, '[data-tool="goal"]');
    await drag(page, [await cell(page, 14, 9), await cell(page, 14, 11)]);
    for (const [c, r, t] of [[3, 7, 2], [6, 7, 2], [8, 7, 2], [16, 9, 8], [17, 11, 8]]) {
      assert.deepEqual(await cellPixels(page, c, r), sheetTile(t), `cell (${c}, ${r})`);
    }

    const map = await stageJson(page);
    const gid = (c, r) => tiles(map)[r * 32 + c];
    assert.deepEqual([3, 4, 5, 6, 7, 8].map((c) => gid(c, 7)), [3, 3, 3, 3, 3, 3]); // gids: tile + 1
    assert.deepEqual([gid(2, 7), gid(9, 7)], [0, 0]);
    assert.deepEqual([gid(16, 9), gid(17, 11), gid(15, 9), gid(12, 12), gid(12, 13), gid(11, 12)], [9, 9, 0, 0, 0, 1]);
    assert.deepEqual(marks(map), [['start', 40, 192, 0, 0], ['goal', 224, 144, 16, 48]]);

    // Saved: the .tmj, and the .dat that kelvane-assets makes of the .tmj.
    await press(page, '#edit-save');
    await press(page, '#edit-save-dat');
    const tmj = await downloaded('kelvane-stage.tmj');
    assert.deepEqual(JSON.parse(tmj), map);
    const dat = await downloaded('kelvane-stage.dat');
    execFileSync(ASSETS, ['convert', path.join(downloads, 'kelvane-stage.tmj'), path.join(dir, 'converted.dat')], { stdio: 'pipe' });
    assert.ok(dat.equals(readFileSync(path.join(dir, 'converted.dat'))), 'the .dat is not the .tmj\'s stage');

    // Played (E again): over the pit, to the goal, as the replay plays the saved .tmj.
    await page.keyboard.press('KeyE');
    assert.equal(await editing(page), false);
    assert.equal(await page.evaluate(() => document.getElementById('stage-name').textContent), 'your stage');
    await page.waitForFunction(() => Kelvane.page.stats.playToFrameMs !== null, { timeout: 5000, polling: 20 });
    const movie = '.*10\nR*50\nRZ*14\nR*40\n.*20\n';
    const ends = [10, 60, 74, 114, 134];
    const expected = await replayPictures(REPLAY, WEB_DIR, movie, ends, ['--stage', path.join(downloads, 'kelvane-stage.tmj')]);
    assert.equal(await page.evaluate((m) => kelvaneTest.restart(m), movie), true);
    let frame = 0;
    for (const end of ends) {
      await page.evaluate((n) => kelvaneTest.step(n), end - frame);
      frame = end;
      assert.ok((await canvasPixels(page)).equals(expected.get(end)), `the picture after frame ${end} differs from the replay's`);
    }
    t.diagnostic(`Play to the first frame of the edited stage drawn: ${(await page.evaluate(() => Kelvane.page.stats.playToFrameMs)).toFixed(1)} ms`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('places each thing with its tool, drawn with its picture; the right button removes one; refuses what the game would; a reload keeps them, and they play as in kelvane-replay', async () => {
    const page = await open();
    await edit(page);
    await discardFor(page, '#edit-new', 'Discard');
    const things = (map) => (map.layers.find((l) => l.name === 'things')?.objects ?? [])
      .map((o) => [o.type, o.x, o.y, o.width, o.height, o.properties?.[0]?.value ?? null]);
    for (const [tool, c] of [['gem', 5], ['target', 7], ['checkpoint', 9], ['walker-right', 11]]) {
      await press(page, `[data-tool="${tool}"]`);
      await click(page, await cell(page, c, 11));
    }
    await press(page, '[data-tool="spikes"]');
    await drag(page, [await cell(page, 13, 11), await cell(page, 14, 11)]);
    const placed = [['gem', 88, 192, 0, 0, null], ['target', 120, 192, 0, 0, null], ['checkpoint', 152, 192, 0, 0, null],
      ['walker', 184, 192, 0, 0, 'right'], ['spikes', 208, 176, 32, 16, null]];
    assert.deepEqual(things(await stageJson(page)), placed);
    // The gem's picture over the stage: its light blue at (4, 3) of its box.
    const gemPixel = await page.evaluate(() => Array.from(document.getElementById('edit-things').getContext('2d')
      .getImageData(5 * 16 + 4, 11 * 16 + 3, 1, 1).data));
    assert.deepEqual(gemPixel, [0xb8, 0xf4, 0xff, 255]);

    // The right button with a thing's tool removes the thing under it; Undo brings it back.
    await click(page, await cell(page, 7, 11), 'right');
    assert.deepEqual(things(await stageJson(page)), placed.filter((t) => t[0] !== 'target'));
    await press(page, '#edit-undo');
    assert.deepEqual(things(await stageJson(page)), placed);

    // A checkpoint in the top row would stand out of the stage; a start in the bottom row, on its
    // bottom border: both refused with the reason, nothing changed.
    await press(page, '[data-tool="checkpoint"]');
    await click(page, await cell(page, 3, 0));
    assert.match(await message(page), /the checkpoint at \(56, 16\): its box, 16 x 32 pixels from \(48, -16\), does not lie wholly inside the stage/);
    await press(page, '[data-tool="start"]');
    await click(page, await cell(page, 2, 13));
    assert.match(await message(page), /the start \(40, 224\) lies outside the stage, 512 x 224 pixels, or on its right or bottom border/);
    assert.deepEqual(things(await stageJson(page)), placed);

    // Kept in the browser: a reload shows them again.
    await page.goto(site.url + '?test');
    await waitFrames(page, 1);
    await edit(page);
    assert.deepEqual(things(await stageJson(page)), placed);

    // Saved and played: the same pictures as the replay of the saved map.
    await press(page, '#edit-save');
    await downloaded('kelvane-stage.tmj');
    await page.keyboard.press('KeyE');
    await page.waitForFunction(() => Kelvane.page.stats.playToFrameMs !== null, { timeout: 5000, polling: 20 });
    const movie = '.*20\nR*40\nRX\nR*30\n';
    const ends = [20, 60, 61, 91];
    const expected = await replayPictures(REPLAY, WEB_DIR, movie, ends, ['--stage', path.join(downloads, 'kelvane-stage.tmj')]);
    assert.equal(await page.evaluate((m) => kelvaneTest.restart(m), movie), true);
    let frame = 0;
    for (const end of ends) {
      await page.evaluate((n) => kelvaneTest.step(n), end - frame);
      frame = end;
      assert.ok((await canvasPixels(page)).equals(expected.get(end)), `the picture after frame ${end} differs from the replay's`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('undoes and redoes with Ctrl+Z, Ctrl+Y, Ctrl+Shift+Z and the buttons; back from Play keeps the tool and the scroll; a reload keeps the stage', async () => {
    const page = await open();
    await edit(page);
    const before = await cellPixels(page, 3, 3);
    const history = () => page.evaluate(() => ['edit-undo', 'edit-redo'].map((id) => document.getElementById(id).disabled));
    assert.deepEqual(await history(), [true, true]);
    await press(page, '#palette [data-tile="5"]');
    await click(page, await cell(page, 3, 3));
    const painted = await cellPixels(page, 3, 3);
    assert.deepEqual(painted, sheetTile(5));
    for (const [how, want, buttons] of [
      [() => page.keyboard.press('KeyZ', ['Control']), before, [true, false]],
      [() => page.keyboard.press('KeyY', ['Control']), painted, [false, true]],
      [() => page.keyboard.press('KeyZ', ['Control']), before, [true, false]],
      [() => page.keyboard.press('KeyZ', ['Control', 'Shift']), painted, [false, true]],
      [() => press(page, '#edit-undo'), before, [true, false]],
      [() => press(page, '#edit-redo'), painted, [false, true]],
    ]) {
      await how();
      assert.deepEqual(await cellPixels(page, 3, 3), want, String(how));
      assert.deepEqual(await history(), buttons, String(how));
    }

    // Play and back: the same tool, the same scroll.
    await press(page, '[data-tool="fill"]');
    await page.evaluate(() => { document.getElementById('edit-view').scrollLeft = 200; });
    await page.keyboard.press('KeyE');
    await waitFrames(page, 2);
    await page.keyboard.press('KeyE');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('edit-view').scrollLeft,
      document.querySelector('[data-tool="fill"]').getAttribute('aria-pressed')]), [200, 'true']);

    // Reloaded: the page plays the game's stage; Edit shows the stage as it was left, where
    // undoing stops.
    const kept = await stageJson(page);
    await page.goto(site.url + '?test');
    await waitFrames(page, 1);
    await edit(page);
    assert.deepEqual(await stageJson(page), kept);
    assert.deepEqual(await cellPixels(page, 3, 3), painted);
    assert.deepEqual(await history(), [true, true]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('shows the tile sheet\'s tiles that have art, names its buttons for screen readers, and Tab reaches the stage past one stop for the tools and one for the tiles', async () => {
    const page = await open();
    await edit(page);
    // The picture behind the tile buttons, at its own size: tile 17 as the sheet's file has it.
    const tile17 = await page.evaluate(() => new Promise((resolve) => {
      const picture = new Image();
      picture.onload = () => {
        const canvas = Object.assign(document.createElement('canvas'), { width: picture.width, height: picture.height });
        const context = canvas.getContext('2d');
        context.drawImage(picture, 0, 0);
        resolve(Array.from(context.getImageData(16, 16, 16, 16).data));
      };
      picture.src = /url\("?(.*?)"?\)$/.exec(document.querySelector('#palette [data-tile="17"]').style.backgroundImage)[1];
    }));
    assert.deepEqual(tile17, sheetTile(17));
    const { nodes } = await page.send('Accessibility.getFullAXTree');
    const buttons = nodes.filter((n) => !n.ignored && n.role?.value === 'button').map((n) => n.name?.value);
    for (const name of ['Play', 'Open', 'Save', 'Save as .dat', 'Share', 'Keys', 'Fullscreen', 'Paint', 'Erase', 'Fill', 'Pick',
      'Start', 'Goal', 'Undo', 'Redo', 'Grid', 'Zoom out', 'Zoom in', 'Add a column at the left', 'Remove a row at the bottom', 'New',
      'Reset']) {
      assert.ok(buttons.includes(name), `no button named ${name}: ${buttons.join(', ')}`);
    }
    assert.ok(!buttons.includes('Edit'));
    // The palette holds the tiles of the sheet's file with a pixel that is not black, and no other.
    const drawn = Array.from({ length: 32 }, (_, n) => n).filter((n) => sheetTile(n).some((v, i) => i % 4 !== 3 && v !== 0));
    assert.ok(drawn.length > 0 && drawn.length < 32, `the sheet's tiles with art: ${drawn}`);
    assert.deepEqual(buttons.filter((name) => name?.startsWith('Tile ')), drawn.map((n) => 'Tile ' + n));

    // Tab: the bar's buttons, then the tools (one stop), the tiles (one stop), the stage.
    const focused = () => page.evaluate(() => document.activeElement.getAttribute('aria-label') ?? document.activeElement.textContent);
    const barButtons = await page.evaluate(() => [...document.querySelectorAll('#bar button')].filter((b) => b.offsetParent !== null).length);
    const walk = [];
    do {
      await page.keyboard.press('Tab');
      walk.push(await focused());
    } while (!walk.at(-1)?.startsWith('The stage: the arrows move the cell') && walk.length < 60);
    assert.equal(walk.length, barButtons + 3, `the Tab walk to the stage: ${walk.join(', ')}`);
    assert.deepEqual(walk.slice(-3, -1), ['Paint', 'Tile 0']);
    // Along the tools and the tiles, the arrows, Home and End (round from one end to the other).
    await page.keyboard.press('Tab', ['Shift']);
    for (const [key, want] of [['ArrowRight', 'Tile 1'], ['End', `Tile ${drawn.at(-1)}`], ['ArrowRight', 'Tile 0'], ['ArrowLeft', `Tile ${drawn.at(-1)}`], ['Home', 'Tile 0']]) {
      await page.keyboard.press(key);
      assert.equal(await focused(), want, key);
    }
    for (let i = 0; i < 5; ++i) await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.querySelector('#palette [aria-pressed="true"]').dataset.tile), '5');
    await page.keyboard.press('Tab', ['Shift']);
    const tools = [];
    for (let i = 0; i < 30 && !tools.includes('Reset'); ++i) {
      tools.push(await focused());
      await page.keyboard.press('ArrowRight');
    }
    for (const name of ['Paint', 'Grid', 'Zoom in', 'Add a column at the left', 'New']) assert.ok(tools.includes(name), `the arrows never reach ${name}: ${tools}`);
    assert.ok(!tools.includes('Undo') && !tools.includes('Remove a row at the top'), `a disabled button took the focus: ${tools}`);
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'Tile 5', 'the tiles\' stop is the tile chosen');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the keys alone paint, fill, erase and give up a rectangle on the focused stage', async () => {
    const page = await open();
    await edit(page);
    await page.evaluate(() => document.querySelector('#palette [data-tile="5"]').click());
    await page.evaluate(() => document.getElementById('edit-sheet').focus());
    const keys = async (...codes) => { for (const code of codes) await page.keyboard.press(code); };
    const gid = async (c, r) => tiles(await stageJson(page))[r * 32 + c];
    await keys('ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space');
    assert.deepEqual(await cellPixels(page, 2, 3), sheetTile(5));
    // Fill: Space at one corner, Enter at the other.
    await page.evaluate(() => document.querySelector('[data-tool="fill"]').click());
    await page.evaluate(() => document.getElementById('edit-sheet').focus());
    await keys('ArrowRight', 'Space', 'ArrowRight', 'ArrowDown', 'Enter');
    assert.deepEqual(await Promise.all([[3, 3], [4, 3], [3, 4], [4, 4], [5, 4], [2, 4]].map(([c, r]) => gid(c, r))), [6, 6, 6, 6, 0, 0]);
    await keys('Delete');
    assert.equal(await gid(4, 4), 0);
    // A goal begun and given up with Escape, another given up for another tool; Shift+Space with
    // Start removes the start placed.
    await page.evaluate(() => document.querySelector('[data-tool="goal"]').click());
    await page.evaluate(() => document.getElementById('edit-sheet').focus());
    await keys('Space', 'ArrowLeft', 'Escape', 'Space');
    assert.deepEqual(marks(await stageJson(page)), []);
    await page.evaluate(() => document.querySelector('[data-tool="start"]').click());
    await page.evaluate(() => document.getElementById('edit-sheet').focus());
    await keys('Space');
    assert.deepEqual(marks(await stageJson(page)), [['start', 3 * 16 + 8, 5 * 16, 0, 0]]);
    await page.keyboard.press('Space', ['Shift']);
    assert.deepEqual(marks(await stageJson(page)), []);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('Pick chooses a cell\'s tile (an empty cell: Erase); G and Grid hide and show the cells', async () => {
    const page = await open();
    await edit(page);
    const chosen = () => page.evaluate(() => [
      document.querySelector('#edit-tools [aria-pressed="true"][data-tool]').dataset.tool,
      document.querySelector('#palette [aria-pressed="true"]').dataset.tile,
      getComputedStyle(document.getElementById('edit-grid-lines')).display !== 'none',
      document.getElementById('edit-grid').getAttribute('aria-pressed'),
    ]);
    await press(page, '[data-tool="pick"]');
    await click(page, await cell(page, 5, 12)); // the game's stage's floor
    const floor = tiles(await stageJson(page))[12 * 32 + 5] - 1;
    assert.deepEqual(await chosen(), ['paint', String(floor), true, 'true']);
    await press(page, '[data-tool="pick"]');
    await click(page, await cell(page, 5, 5));
    assert.deepEqual(await chosen(), ['erase', String(floor), true, 'true']);
    await page.keyboard.press('KeyG');
    assert.deepEqual((await chosen()).slice(2), [false, 'false']);
    await press(page, '#edit-grid');
    assert.deepEqual((await chosen()).slice(2), [true, 'true']);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('New and Reset ask first; Keep and Escape keep the stage', async () => {
    const page = await open();
    await edit(page);
    const game = await stageJson(page);
    await click(page, await cell(page, 5, 5));
    const painted = await stageJson(page);
    await discardFor(page, '#edit-new', 'Keep');
    await discardFor(page, '#edit-reset', 'Escape');
    assert.deepEqual(await stageJson(page), painted);
    await discardFor(page, '#edit-new', 'Discard');
    const fresh = await stageJson(page);
    assert.deepEqual([fresh.width, fresh.height], [32, 14]);
    assert.deepEqual(tiles(fresh).slice(0, 12 * 32), new Array(12 * 32).fill(0)); // empty above the floor
    assert.deepEqual(tiles(fresh).slice(12 * 32), [...new Array(32).fill(1), ...new Array(32).fill(4)]);
    assert.deepEqual(marks(fresh), [['start', 40, 192, 0, 0]]);
    await discardFor(page, '#edit-reset', 'Discard');
    assert.deepEqual(await stageJson(page), game);
    await page.keyboard.press('KeyZ', ['Control']);
    assert.deepEqual(await stageJson(page), fresh);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('adds and removes columns and rows at each side; a size button that can do nothing is disabled and says why', async () => {
    const page = await open();
    await edit(page);
    const size = () => page.evaluate(() => [document.getElementById('edit-size-text').textContent,
      document.getElementById('edit-stage').width, document.getElementById('edit-stage').height]);
    await press(page, '[aria-label="Add a column at the right"]');
    await press(page, '[aria-label="Add a row at the top"]');
    assert.deepEqual(await size(), ['33 \u00d7 15', 528, 240]);
    await press(page, '[aria-label="Remove a column at the left"]');
    await press(page, '[aria-label="Remove a row at the bottom"]');
    assert.deepEqual(await size(), ['32 \u00d7 14', 512, 224]);
    assert.equal(await message(page), null);
    // At 14 rows, the least, neither remove-a-row button can do anything; at 15 both can.
    const rowButtons = () => page.evaluate(() => ['Remove a row at the top', 'Remove a row at the bottom', 'Add a row at the top', 'Remove a column at the left']
      .map((name) => { const b = document.querySelector(`[aria-label="${name}"]`); return [b.disabled, b.title]; }));
    const why = 'not possible, the stage is 32 x 13 tiles, smaller than the view: a stage has at least 16 columns and 14 rows';
    assert.deepEqual(await rowButtons(), [[true, `Remove a row at the top: ${why}`], [true, `Remove a row at the bottom: ${why}`],
      [false, 'Add a row at the top'], [false, 'Remove a column at the left']]);
    await press(page, '[aria-label="Remove a row at the top"]');
    assert.deepEqual([await size(), await message(page)], [['32 \u00d7 14', 512, 224], null]);
    await press(page, '[aria-label="Add a row at the bottom"]');
    assert.deepEqual((await rowButtons()).map(([disabled]) => disabled), [false, false, false, false]);
    await press(page, '[aria-label="Remove a row at the top"]');
    assert.deepEqual((await rowButtons()).map(([disabled]) => disabled), [true, true, false, false]);
    assert.deepEqual(await size(), ['32 \u00d7 14', 512, 224]);
    // At the most, 1024 columns and 16384 tiles (1024 x 16): no column and no row more; one
    // column fewer leaves room for a column again, and for no row.
    const most = { type: 'map', orientation: 'orthogonal', infinite: false, width: 1024, height: 16, tilewidth: 16, tileheight: 16,
      tilesets: [{ firstgid: 1, name: 'tiles', tilewidth: 16, tileheight: 16, columns: 16, tilecount: 32, image: 'zorvel.bmp' }],
      layers: [{ type: 'tilelayer', name: 'stage', width: 1024, height: 16, data: Array.from({ length: 16384 }, (_, k) => (k >= 15 * 1024 ? 1 : 0)) }] };
    writeFileSync(path.join(dir, 'most.tmj'), JSON.stringify(most));
    await openStageFile(page, path.join(dir, 'most.tmj'));
    const adding = () => page.evaluate(() => ['Add a column at the left', 'Add a column at the right', 'Add a row at the top', 'Add a row at the bottom']
      .map((name) => { const b = document.querySelector(`[aria-label="${name}"]`); return b.disabled && b.title.includes('larger than the game supports'); }));
    assert.deepEqual(await adding(), [true, true, true, true]);
    await press(page, '[aria-label="Remove a column at the right"]');
    assert.deepEqual(await adding(), [false, false, true, true]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the zoom, set by its buttons and Ctrl+wheel, stays through a column added, an undo, a window resize and the next visit', async () => {
    const page = await open();
    await edit(page);
    const zoom = () => page.evaluate(() => [
      document.getElementById('edit-sheet').getBoundingClientRect().width / document.getElementById('edit-stage').width,
      document.getElementById('edit-zoom-text').textContent]);
    assert.deepEqual(await zoom(), [2, '2\u00d7'], 'the first zoom: all the rows in the view');
    await press(page, '#edit-zoom-in');
    assert.deepEqual(await zoom(), [3, '3\u00d7']);
    for (const [what, how] of [
      ['a column added', () => press(page, '[aria-label="Add a column at the right"]')],
      ['an undo', () => page.keyboard.press('KeyZ', ['Control'])],
      ['a smaller window', () => page.setViewport({ width: 700, height: 420 })],
      ['a larger window', () => page.setViewport({ width: 1200, height: 1000 })],
    ]) {
      await how();
      await sleep(100); // the page's refits, had there been any
      assert.deepEqual(await zoom(), [3, '3\u00d7'], what);
    }
    // Ctrl+wheel over the stage: a notch up zooms in, down out; the page itself is not zoomed.
    const wheel = async (deltaY) => {
      const [x, y] = await centre(page, '#edit-view');
      await page.send('Input.dispatchMouseEvent', { type: 'mouseWheel', x, y, deltaX: 0, deltaY, modifiers: 2 });
    };
    await wheel(-100);
    assert.deepEqual(await zoom(), [4, '4\u00d7']);
    await wheel(100);
    await wheel(100);
    assert.deepEqual(await zoom(), [2, '2\u00d7']);
    assert.equal(await page.evaluate(() => visualViewport.scale), 1);
    // The ends: Zoom out at 0.5x and Zoom in at 6x can do nothing, and say so.
    const ends = () => page.evaluate(() => ['edit-zoom-out', 'edit-zoom-in'].map((id) => [document.getElementById(id).disabled, document.getElementById(id).title]));
    for (let i = 0; i < 3; ++i) await press(page, '#edit-zoom-out');
    assert.deepEqual([await zoom(), await ends()], [[0.5, '0.5\u00d7'], [[true, 'Zoom out: the stage is already at 0.5\u00d7, the least'], [false, 'Zoom in (Ctrl+wheel, or pinch)']]]);
    for (let i = 0; i < 5; ++i) await press(page, '#edit-zoom-in');
    assert.deepEqual(await zoom(), [4, '4\u00d7']);
    assert.deepEqual((await ends()).map(([disabled]) => disabled), [false, false]);
    await press(page, '#edit-zoom-in');
    assert.deepEqual([await zoom(), await ends()], [[6, '6\u00d7'], [[false, 'Zoom out (Ctrl+wheel, or pinch)'], [true, 'Zoom in: the stage is already at 6\u00d7, the most']]]);
    // The next visit opens the stage maker at the zoom chosen last; a kept zoom that is none of
    // those offered is passed over for the first zoom (in the window the test began with: 2x).
    await page.setViewport({ width: 800, height: 700 });
    for (const [kept, expected] of [[null, [6, '6\u00d7']], ['5', [2, '2\u00d7']], ['nonsense', [2, '2\u00d7']]]) {
      if (kept) await page.evaluate((z) => localStorage.setItem('kelvane-editor-zoom', z), kept);
      await page.goto(site.url + '?test');
      await waitFrames(page, 1);
      await edit(page);
      assert.deepEqual(await zoom(), expected, `kept ${kept ?? 'by the player'}`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('on a touch screen, a tap paints, two fingers scroll and pinch without painting, and a second finger takes a stroke back leaving nothing to redo', async () => {
    const page = await open();
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await edit(page);
    const touch = (type, points) => page.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map(([id, [x, y]]) => ({ id, x, y })),
    });
    // The touch screen's layout (taller buttons, the tools in one row that scrolls) may still be
    // coming in: the tile is brought into view, pressed once it stands still, and known chosen.
    const tile5 = '#palette [data-tile="5"]';
    await page.evaluate((s) => document.querySelector(s).scrollIntoView({ block: 'nearest', inline: 'nearest' }), tile5);
    for (let last = null, now; JSON.stringify(now = await centre(page, tile5)) !== JSON.stringify(last); last = now) {
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    }
    await press(page, tile5);
    await page.waitForFunction((s) => document.querySelector(s).getAttribute('aria-pressed') === 'true',
      { timeout: 5000, polling: 20 }, tile5).catch(() => assert.fail('the tile pressed was not chosen'));
    const at = await cell(page, 4, 4);
    await touch('touchStart', [[1, at]]);
    await touch('touchEnd', []);
    // The tap reaches the page as pointer events, and its paint the canvas a frame or two later.
    const tapped = sheetTile(5);
    for (const end = Date.now() + 5000; Date.now() < end;) {
      if (JSON.stringify(await cellPixels(page, 4, 4)) === JSON.stringify(tapped)) break;
    }
    assert.deepEqual(await cellPixels(page, 4, 4), tapped);
    const painted = await stageJson(page);

    // Two fingers down on the stage and moved 100 pixels left: the view scrolls 100 pixels right.
    const [a, b] = [await cell(page, 8, 4), await cell(page, 10, 6)];
    await touch('touchStart', [[1, a]]);
    await touch('touchStart', [[1, a], [2, b]]);
    for (let dx = 20; dx <= 100; dx += 20) {
      await touch('touchMove', [[1, [a[0] - dx, a[1]]], [2, [b[0] - dx, b[1]]]]);
    }
    await touch('touchEnd', []);
    assert.equal(await page.evaluate(() => document.getElementById('edit-view').scrollLeft), 100);
    assert.deepEqual(await stageJson(page), painted, 'two fingers painted');

    // A pinch: the fingers 100 pixels apart spread to 220 (2.2 times): from 2x to the zoom
    // nearest 4.4x, 4x; closed again to 40 (0.4 times 4x, 1.6x), 1.5x.
    const zoom = () => page.evaluate(() => document.getElementById('edit-sheet').getBoundingClientRect().width / document.getElementById('edit-stage').width);
    assert.equal(await zoom(), 2);
    const [mx, my] = await centre(page, '#edit-view');
    for (const [from, to, want] of [[100, 220, 4], [100, 40, 1.5]]) {
      await touch('touchStart', [[1, [mx - from / 2, my]]]);
      await touch('touchStart', [[1, [mx - from / 2, my]], [2, [mx + from / 2, my]]]);
      for (let k = 1; k <= 4; ++k) {
        const d = from + ((to - from) * k) / 4;
        await touch('touchMove', [[1, [mx - d / 2, my]], [2, [mx + d / 2, my]]]);
      }
      await touch('touchEnd', []);
      assert.equal(await zoom(), want, `pinched from ${from} to ${to}`);
    }
    assert.deepEqual(await stageJson(page), painted, 'the pinches painted');

    // A stroke begun at one cell, then a second finger: the cell as it was, nothing to redo,
    // and Undo takes back the tap before it.
    const [undo, redo] = ['#edit-undo', '#edit-redo'];
    const disabled = () => page.evaluate((ids) => ids.map((id) => document.querySelector(id).disabled), [undo, redo]);
    const before = await cellPixels(page, 6, 3);
    const [c, d] = [await cell(page, 6, 3), await cell(page, 9, 3)];
    await touch('touchStart', [[1, c]]);
    assert.deepEqual(await cellPixels(page, 6, 3), sheetTile(5), 'the stroke never painted');
    await touch('touchStart', [[1, c], [2, d]]);
    await touch('touchEnd', []);
    assert.deepEqual(await cellPixels(page, 6, 3), before);
    assert.deepEqual(await stageJson(page), painted);
    assert.deepEqual(await disabled(), [false, true]);
    await page.keyboard.press('KeyY', ['Control']);
    assert.deepEqual(await cellPixels(page, 6, 3), before, 'Redo painted the stroke taken back');
    await page.keyboard.press('KeyZ', ['Control']);
    assert.notDeepEqual(await cellPixels(page, 4, 4), sheetTile(5), 'Undo did not take back the tap');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('the stage maker on a phone', () => {
  for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
    test(`at ${viewport.width} x ${viewport.height}, touch: every button 40 px tall or more, the tools in one row that scrolls`, async () => {
      const page = await chromium.browser.newPage();
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(e.message));
      await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
      await page.send('Emulation.setDeviceMetricsOverride', { ...viewport, deviceScaleFactor: 3, mobile: true });
      await page.goto(site.url + '?forget');
      await page.evaluate(() => localStorage.clear());
      await page.goto(site.url + '?test');
      await waitFrames(page, 1);
      await page.evaluate(() => document.getElementById('edit').click());
      assert.equal(await editing(page), true);
      const seen = await page.evaluate(() => {
        const shown = [...document.querySelectorAll('#bar button, #editor button')].filter((b) => b.offsetParent !== null);
        const tools = [...document.querySelectorAll('#edit-tools button')].map((b) => b.getBoundingClientRect());
        const bar = document.getElementById('edit-tools');
        const view = document.getElementById('edit-view').getBoundingClientRect();
        return {
          shortest: Math.min(...shown.map((b) => b.getBoundingClientRect().height)),
          rows: new Set(tools.map((r) => Math.round(r.top))).size,
          scrolls: bar.scrollWidth > bar.clientWidth && getComputedStyle(bar).overflowX === 'auto',
          viewHeight: view.height,
        };
      });
      assert.ok(seen.shortest >= 40, `a button ${seen.shortest} px tall`);
      assert.equal(seen.rows, 1, 'the tools stand in more than one row');
      assert.equal(seen.scrolls, true, 'the tools\' row does not scroll');
      assert.ok(seen.viewHeight >= 224, `the stage has ${seen.viewHeight} px of height`); // one row-high zoom of the stage
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

describe("the stage maker's files and links", () => {
  // A 20 x 14 Tiled map: a floor, the start, a goal.
  const map = {
    type: 'map', orientation: 'orthogonal', infinite: false, width: 20, height: 14, tilewidth: 16, tileheight: 16,
    tilesets: [{ firstgid: 1, name: 'tiles', tilewidth: 16, tileheight: 16, columns: 16, tilecount: 32, image: 'zorvel.bmp' }],
    layers: [
      { type: 'tilelayer', name: 'stage', width: 20, height: 14, data: Array.from({ length: 280 }, (_, k) => (k >= 240 ? 7 : 0)) },
      { type: 'objectgroup', name: 'marks', objects: [{ name: 'start', point: true, x: 40, y: 192 }, { name: 'goal', x: 288, y: 160, width: 16, height: 32 }] },
    ],
  };
  before(() => {
    writeFileSync(path.join(dir, 'mine.tmj'), JSON.stringify(map));
    writeFileSync(path.join(dir, 'broken.tmj'), '{\n "type": "map",\n "width": 20 20\n}\n');
    writeFileSync(path.join(dir, 'stage.png'), 'PNG');
    for (const out of ['mine.tmx', 'mine.dat']) {
      execFileSync(ASSETS, ['convert', path.join(dir, 'mine.tmj'), path.join(dir, out)], { stdio: 'pipe' });
    }
  });
  const openFile = (page, name) => openStageFile(page, path.join(dir, name));
  const dropFile = (page, name) => dropStageFile(page, path.join(dir, name));

  test('a file opened in the stage maker is edited; a bad one is named with its problem and nothing is lost', async () => {
    const page = await open();
    await edit(page);
    await click(page, await cell(page, 6, 6));
    const mine = await stageJson(page);
    const kept = await page.evaluate(() => localStorage.getItem('kelvane-stage'));
    for (const [name, said] of [
      ['broken.tmj', /^cannot edit the stage broken\.tmj: not a JSON file: parse error at line 3/],
      ['stage.png', /^cannot edit the stage stage\.png: not a stage file this game reads/],
    ]) {
      await openFile(page, name);
      assert.match(await message(page) ?? '', said, name);
      assert.deepEqual(await stageJson(page), mine, name);
      assert.equal(await page.evaluate(() => localStorage.getItem('kelvane-stage')), kept, name);
    }
    // The same stage as a .tmx (zlib layer data) and a .dat (no marks) from kelvane-assets, one
    // dropped on the page.
    const marked = [['start', 40, 192, 0, 0], ['goal', 288, 160, 16, 32]];
    for (const [name, how, withMarks] of [['mine.tmj', openFile, marked], ['mine.tmx', dropFile, marked], ['mine.dat', openFile, []]]) {
      await how(page, name);
      assert.equal(await message(page), null, name);
      const opened = await stageJson(page);
      assert.deepEqual([tiles(opened), marks(opened)], [tiles(map), withMarks], name);
    }
    // Saved under the name of the file opened last.
    await press(page, '#edit-save');
    assert.deepEqual(tiles(JSON.parse(await downloaded('mine.tmj'))), tiles(map));
    for (let i = 0; i < 2; ++i) await press(page, '#edit-undo'); // the .tmx changed nothing: no step
    assert.deepEqual(await stageJson(page), mine);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a stage with tiles that have no art opens; the stage maker marks those solid cells, Pick shows one chosen, and the game plays them unseen', async () => {
    // Tile 25 (gid 26), wholly black in the sheet, at (5, 5) and (6, 9); (7, 5) stays empty.
    const blank = structuredClone(map);
    const data = blank.layers[0].data;
    data[5 * 20 + 5] = 26;
    data[9 * 20 + 6] = 26;
    assert.ok(sheetTile(25).every((v, i) => i % 4 === 3 || v === 0), 'tile 25 of the sheet is not blank');
    writeFileSync(path.join(dir, 'blank.tmj'), JSON.stringify(blank));
    const page = await open();
    await edit(page);
    await openFile(page, 'blank.tmj');
    assert.equal(await message(page), null);
    assert.equal(tiles(await stageJson(page))[5 * 20 + 5], 26);
    // The mark: every pixel whose x + y is a multiple of 4 in (255, 64, 255), the rest black; an
    // empty cell black.
    const MARK = [255, 64, 255, 255], BLACK = [0, 0, 0, 255];
    for (const [c, r] of [[5, 5], [6, 9]]) {
      const px = await cellPixels(page, c, r);
      const at = (x, y) => px.slice((y * 16 + x) * 4, (y * 16 + x) * 4 + 4);
      for (const [x, y, want] of [[0, 0, MARK], [1, 0, BLACK], [0, 1, BLACK], [3, 1, MARK], [15, 15, BLACK], [14, 14, MARK], [13, 15, MARK]]) {
        assert.deepEqual(at(x, y), want, `cell (${c}, ${r}) at (${x}, ${y})`);
      }
    }
    assert.deepEqual(await cellPixels(page, 7, 5), Array(256).fill(BLACK).flat());
    // Painted over with a tile of art, the mark goes; undone, it comes back.
    await press(page, '#palette [data-tile="5"]');
    await click(page, await cell(page, 5, 5));
    assert.deepEqual(await cellPixels(page, 5, 5), sheetTile(5));
    await page.keyboard.press('KeyZ', ['Control']);
    assert.deepEqual((await cellPixels(page, 5, 5)).slice(0, 4), MARK);
    // Picked, the blank tile is chosen, and shows so: a button of its own at the palette's end,
    // pressed; it paints the same unseen wall.
    const pressed = () => page.evaluate(() => [...document.querySelectorAll('#palette [aria-pressed="true"]')]
      .map((b) => [b.dataset.tile, b.getAttribute('aria-label'), b === document.getElementById('palette').lastElementChild]));
    await press(page, '[data-tool="pick"]');
    await click(page, await cell(page, 6, 9));
    assert.deepEqual(await pressed(), [['25', 'Tile 25, unseen in the game', true]]);
    await click(page, await cell(page, 7, 5));
    assert.equal(tiles(await stageJson(page))[5 * 20 + 7], 26, 'the unseen tile did not paint');
    assert.deepEqual((await cellPixels(page, 7, 5)).slice(0, 4), MARK);
    await press(page, '#palette [data-tile="5"]');
    await press(page, '[data-tool="pick"]');
    await click(page, await cell(page, 5, 5));
    assert.deepEqual(await pressed(), [['25', 'Tile 25, unseen in the game', true]], 'picked again: the same one button');
    assert.equal(await page.evaluate(() => document.querySelectorAll('#palette [data-tile="25"]').length), 1);
    await page.keyboard.press('KeyZ', ['Control']); // the painted cell back to empty, for the game below
    assert.equal(tiles(await stageJson(page))[5 * 20 + 7], 0);

    // Played: the picture is kelvane-replay's of the same file (no mark), the hero on the blank
    // tile's wall as on any other.
    await page.keyboard.press('KeyE');
    const movie = '.*30\n';
    const expected = await replayPictures(REPLAY, WEB_DIR, movie, [30], ['--stage', path.join(dir, 'blank.tmj')]);
    assert.equal(await page.evaluate((m) => kelvaneTest.restart(m), movie), true);
    await page.evaluate(() => kelvaneTest.step(30));
    assert.ok((await canvasPixels(page)).equals(expected.get(30)), "the game's picture differs from the replay's");
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // The page makes a .tmx into Tiled JSON for the game's JSON reader: each map of the table the
  // game's XML reader is tested with (tests/tiled_test.cpp) gives the same stage, or the same error
  // (the page names the line where it knows it, the same line).
  test("each .tmx of tests/fixtures/tmx_cases.json opened gives the stage or the error of the game's XML reader", async () => {
    const table = JSON.parse(readFileSync(path.join(ROOT, 'tests/fixtures/tmx_cases.json'), 'utf8'));
    const page = await open();
    await edit(page);
    for (const [i, c] of table.cases.entries()) {
      const name = `case${i}.tmx`;
      writeFileSync(path.join(dir, name), c.tmx.join('\n') + '\n');
      await openFile(page, name);
      const said = await message(page);
      if (c.stage) {
        assert.equal(said, null, c.name);
        const want = table.stages[c.stage];
        const got = await stageJson(page);
        assert.deepEqual([got.width, got.height], [want.columns, want.rows], c.name);
        assert.deepEqual(tiles(got), want.tiles.flat().map((tile) => tile + 1), c.name); // gids: tile + 1
        assert.deepEqual(marks(got), [['start', ...want.start, 0, 0], ['goal', ...want.goal]], c.name);
      } else {
        const prefix = `cannot edit the stage ${name}: `;
        assert.ok(said?.startsWith(prefix), `${c.name}: "${said}"`);
        const line = /^line (\d+): /.exec(said.slice(prefix.length));
        if (line) assert.equal(Number(line[1]), c.line, `${c.name}: "${said}"`);
        assert.ok(said.slice(prefix.length + (line?.[0].length ?? 0)).startsWith(c.error), `${c.name}: "${said}"`);
      }
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('Share gives a link that plays the edited stage, and Edit then starts from it', async () => {
    const page = await open();
    await edit(page);
    await press(page, '#palette [data-tile="9"]');
    await drag(page, [await cell(page, 10, 8), await cell(page, 14, 8)]);
    const mine = await stageJson(page);
    await press(page, '#stage-link');
    await page.waitForFunction(() => document.getElementById('link-status').textContent !== '', { timeout: 5000, polling: 20 });
    const hash = await page.evaluate(() => location.hash);
    assert.match(hash, /^#stage=[A-Za-z0-9_-]+$/);
    // The edited stage played here, and the link's in a new tab (after the first has forgotten its
    // stage): the same pictures.
    await page.keyboard.press('KeyE');
    const movie = '.*10\nR*40\n';
    assert.equal(await page.evaluate((m) => kelvaneTest.restart(m), movie), true);
    await page.evaluate(() => kelvaneTest.step(50));
    const played = await canvasPixels(page);
    await page.evaluate(() => localStorage.clear());
    await page.close();

    const linked = await open(hash);
    await linked.waitForFunction(() => Kelvane.page.stats.stagesOpened >= 1, { timeout: 15000, polling: 20 });
    assert.equal(await linked.evaluate(() => document.getElementById('stage-name').textContent), 'the stage in the link');
    assert.equal(await linked.evaluate((m) => kelvaneTest.restart(m), movie), true);
    await linked.evaluate(() => kelvaneTest.step(50));
    assert.ok((await canvasPixels(linked)).equals(played), "the link's stage plays otherwise");
    await edit(linked);
    assert.deepEqual([tiles(await stageJson(linked)), marks(await stageJson(linked))], [tiles(mine), marks(mine)]);
    // Another link put in the address while editing: the stage maker goes, the link's stage plays,
    // and Edit starts from it.
    await linked.evaluate((h) => { location.hash = h; }, '#stage=' + deflateRawSync(Buffer.from(JSON.stringify(map))).toString('base64url'));
    await linked.waitForFunction(() => Kelvane.page.stats.stagesOpened >= 2, { timeout: 15000, polling: 20 });
    assert.equal(await editing(linked), false);
    assert.equal(await linked.evaluate(() => document.getElementById('stage-name').textContent), 'the stage in the link');
    await edit(linked);
    assert.deepEqual(tiles(await stageJson(linked)), tiles(map));
    assert.deepEqual(linked.errors, []);
    await linked.close();
  });

  test('a damaged link says so, and the stage kept in the browser is still there to edit', async () => {
    const page = await open();
    await edit(page);
    await click(page, await cell(page, 6, 6));
    const mine = await stageJson(page);
    await page.goto(site.url + '?test&again#stage=ab$cd');
    await page.waitForFunction(() => Kelvane.page.stats.stagesOpened >= 1, { timeout: 15000, polling: 20 });
    assert.match(await message(page) ?? '', /the link is damaged/);
    await edit(page);
    assert.deepEqual(await stageJson(page), mine);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a kept stage that cannot be read, or a browser that cannot keep one, is told; the game\'s stage is edited', async () => {
    const page = await open();
    const game = await (async () => {
      await edit(page);
      return stageJson(page);
    })();
    await page.evaluate(() => localStorage.setItem('kelvane-stage', '{"type": "map", "width": 2'));
    await page.goto(site.url + '?test');
    await waitFrames(page, 1);
    await edit(page);
    assert.match(await message(page) ?? '', /^cannot edit the stage kept in this browser: not a JSON file/);
    assert.deepEqual(await stageJson(page), game);
    assert.equal(await page.evaluate(() => localStorage.getItem('kelvane-stage')), '{"type": "map", "width": 2');

    // Storage full: the change is made, and the page says the stage is not kept.
    await page.evaluate(() => {
      Storage.prototype.setItem = () => { throw new DOMException('the quota is exceeded', 'QuotaExceededError'); };
    });
    await click(page, await cell(page, 6, 6));
    assert.equal(tiles(await stageJson(page))[6 * 32 + 6], 1);
    assert.match(await message(page) ?? '', /^the stage cannot be kept in this browser \(the quota is exceeded\): Save keeps it in a file$/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
