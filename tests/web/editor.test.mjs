// The stage maker's functions in headless Chromium, driven as a page will drive them: a painted
// cell shows the tile sheet's block in the stage image, a refusal says why, undo, the Tiled map
// out, and the edited stage played.
//   KELVANE_WEB_DIR   the web folder (scripts/cross-build.sh web makes it)
//   CHROMIUM          the browser (default /usr/bin/chromium)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { given, launchBrowser, serve, sleep } from './lib.mjs';

const WEB_DIR = path.resolve(given('KELVANE_WEB_DIR'));

let chromium;
let site;
before(async () => {
  [chromium, site] = await Promise.all([launchBrowser(), serve(WEB_DIR)]);
});
after(async () => {
  site?.stop();
  await chromium?.close();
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

test('the stage maker paints, refuses, undoes, writes its map and plays it', async () => {
  const page = await chromium.browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(site.url);
  const deadline = Date.now() + 15000;
  // Once the module runs and the page has fetched the data files.
  while ((await page.evaluate(() => typeof Module === 'object' && Module.calledRun === true && Module._kelvane_editor_begin())) !== 1) {
    assert.ok(Date.now() < deadline, 'the stage maker never began');
    await sleep(50);
  }

  const seen = await page.evaluate(() => {
    const call = (name, ...args) => Module['_kelvane_editor_' + name](...args);
    const cell = (column, row) => {
      const width = call('width');
      const image = call('image');
      const block = [];
      for (let y = 0; y < 16; ++y) {
        const start = image + ((row * 16 + y) * width + column * 16) * 4;
        block.push(...Module.HEAPU8.subarray(start, start + 64));
      }
      return block;
    };
    const change = () => Array.from(Module.HEAP32.subarray(call('image_change') / 4, call('image_change') / 4 + 4));
    const r = { size: [call('columns'), call('rows'), call('width'), call('height'), call('tile_count')] };
    cell(0, 0); // the whole image once
    r.painted = call('paint', 3, 4, 17);
    r.cell = cell(3, 4);
    r.change = change();
    r.refused = call('paint', 99, 0, 1);
    r.problem = Module.UTF8ToString ? Module.UTF8ToString(call('problem')) : Module.ccall('kelvane_editor_problem', 'string', [], []);
    r.undone = call('undo');
    r.picked = call('pick', 3, 4);
    r.history = call('history');
    r.start = call('place_start', 40, 192);
    r.goal = call('place_goal', 448, 144, 16, 48);
    r.marks = Array.from(Module.HEAP32.subarray(call('marks') / 4, call('marks') / 4 + 8));
    r.json = Module.ccall('kelvane_editor_tiled_json', 'string', ['string'], ['mine.tmj']);
    r.datSize = (call('stage_file'), call('stage_file_size'));
    r.played = Module.ccall('kelvane_editor_play', 'number', ['string'], ['mine.tmj']);
    return r;
  });
  assert.deepEqual(seen.size, [32, 14, 512, 224, 32]);
  assert.equal(seen.painted, 1);
  assert.deepEqual(seen.cell, sheetTile(17));
  assert.deepEqual(seen.change, [48, 64, 16, 16]);
  assert.equal(seen.refused, 0);
  assert.match(seen.problem, /^the cell \(99, 0\) lies outside the stage/);
  assert.equal(seen.undone, 1);
  assert.equal(seen.picked, -1);
  assert.equal(seen.history, 2); // nothing left to undo, the paint to redo
  assert.deepEqual([seen.start, seen.goal], [1, 1]);
  assert.deepEqual(seen.marks, [1, 40, 192, 1, 448, 144, 16, 48]);
  const map = JSON.parse(seen.json);
  assert.deepEqual([map.width, map.height], [32, 14]);
  assert.deepEqual(
    map.layers.filter((l) => l.type === 'objectgroup').flatMap((l) => l.objects.map((o) => [o.name, o.x, o.y])),
    [['start', 40, 192], ['goal', 448, 144]],
  );
  assert.equal(seen.datSize, 8 + 32 * 14 * 4);
  assert.equal(seen.played, 1);
  assert.deepEqual(errors, []);
  await page.close();
});
