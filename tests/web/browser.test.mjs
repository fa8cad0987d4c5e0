// The web build in headless Chromium: its picture against kelvane-replay pixel for pixel, the
// keyboard, the page's layout, start-up errors, and the release package.
//   KELVANE_WEB_DIR   the web folder (scripts/cross-build.sh web makes it)
//   KELVANE_REPLAY    kelvane-replay of the native build
//   KELVANE_WEB_ZIP   the web release package (scripts/package.sh web); its test is skipped unset
//   CHROMIUM          the browser (default /usr/bin/chromium)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  DATA_FILES, DATA_FILE_KINDS, HEIGHT, ROOT, WIDTH, canvasPixels, given, hash, launchBrowser, refreshes, replayPictures, scratchDir,
  serve, sleep, stillHashes, waitFrames, waitPicture,
} from './lib.mjs';

const WEB_DIR = path.resolve(given('KELVANE_WEB_DIR'));
const REPLAY = given('KELVANE_REPLAY');

let chromium;
let site;
let still; // hashes of the still pictures
before(async () => {
  [still, chromium, site] = await Promise.all([stillHashes(REPLAY, WEB_DIR), launchBrowser(), serve(WEB_DIR)]);
});
after(async () => {
  site?.stop();
  await chromium?.close();
});

// A new tab on `url`; the page's errors fail the test that reads them.
async function open(url, viewport = { width: 800, height: 600 }) {
  const page = await chromium.browser.newPage();
  page.errors = [];
  page.requested = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('request', (url) => page.requested.push(new URL(url).pathname));
  await page.setViewport(viewport);
  await page.goto(url);
  return page;
}

// The frames of each line of a movie (KEYS or KEYS*COUNT; '#' starts a comment line), the steps
// of the test hook.
function movieRuns(text) {
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#'))
    .map((line) => Number(line.split('*')[1] ?? 1));
}

describe('the page', () => {
  test('shows the still picture of kelvane-replay, scaled by whole numbers and centred', async () => {
    const page = await open(site.url);
    assert.equal(await page.title(), 'Kelvane');
    assert.ok(await waitPicture(page, still, 15000), 'the standing hero never matched the replay');
    const layout = () =>
      page.evaluate(() => {
        const c = document.getElementById('game');
        const r = c.getBoundingClientRect();
        return {
          backing: [c.width, c.height],
          box: [r.left, r.top, r.width, r.height],
          rendering: getComputedStyle(c).imageRendering,
          scrollable: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth,
        };
      });
    let l = await layout();
    assert.deepEqual(l.backing, [WIDTH, HEIGHT]);
    assert.equal(l.rendering, 'pixelated');
    assert.deepEqual(l.box, [144, 76, 512, 448]); // 800 x 600: twice, centred
    assert.equal(l.scrollable, false);
    for (const [viewport, box] of [
      [{ width: 1920, height: 1080 }, [448, 92, 1024, 896]], // four times
      [{ width: 200, height: 150 }, [-28, -37, 256, 224]], // too small for the picture: at least once
      [{ width: 600, height: 500, deviceScaleFactor: 2 }, [44, 26, 512, 448]], // 4 screen pixels each
    ]) {
      await page.setViewport(viewport);
      await page.waitForFunction((want) => {
        const r = document.getElementById('game').getBoundingClientRect();
        return JSON.stringify([r.left, r.top, r.width, r.height]) === JSON.stringify(want);
      }, { timeout: 5000, polling: 20 }, box).catch(() => {}); // a layout that never comes is told below
      l = await layout();
      assert.deepEqual(l.box, box, JSON.stringify(viewport));
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('fetches the data files by name from its own folder, in start-up order', async () => {
    const page = await open(site.url);
    await waitFrames(page, 1);
    const data = page.requested.filter((p) => DATA_FILES.some((f) => p.endsWith('/' + f)));
    assert.deepEqual(data, DATA_FILES.map((f) => '/' + f));
    await page.close();
  });

  test('a movie stepped through the test hook matches kelvane-replay after every line', async () => {
    const movie = readFileSync(path.join(ROOT, 'docs/screenshots.movie'), 'utf8') + 'L*70\nDZX\n.*30\nLZ*8\n';
    const runs = movieRuns(movie);
    const ends = [];
    let frame = 0;
    for (const count of runs) ends.push((frame += count));
    const expected = await replayPictures(REPLAY, WEB_DIR, movie, [...new Set(ends)]);

    const page = await open(site.url + '?test');
    await waitFrames(page, 5); // the game runs on its own until the hook restarts it
    assert.equal(await page.evaluate((m) => kelvaneTest.restart(m), movie), true);
    for (const [i, count] of runs.entries()) {
      await page.evaluate((n) => kelvaneTest.step(n), count);
      const got = await canvasPixels(page);
      assert.ok(got.equals(expected.get(ends[i])), `the picture after frame ${ends[i]} differs from the replay's`);
    }
    // The refreshes run no frame of their own any more.
    const framesBefore = await page.evaluate(() => KelvanePage.stats.frames);
    await refreshes(page, 20);
    assert.equal(await page.evaluate(() => KelvanePage.stats.frames), framesBefore);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('the keyboard', () => {
  // The pictures once the hero stands again after the key `letter` was held k frames, for each k
  // of `range`, after the movie `before` of `frames` frames: a Map from hash to the k that give
  // it. They are sampled 60 frames apart, so that some show him with open eyes after a blink.
  async function heldPictures(letter, before, range) {
    const candidates = new Map();
    const ks = Array.from({ length: range[1] - range[0] + 1 }, (_, i) => range[0] + i);
    await Promise.all(ks.map(async (k) => {
      const start = before.frames + k;
      const movie = `${before.movie}${letter}*${k}\n.*300\n`;
      for (const pixels of (await replayPictures(REPLAY, WEB_DIR, movie, [start + 60, start + 120, start + 180])).values()) {
        const h = hash(pixels);
        if (!candidates.has(h)) candidates.set(h, new Set());
        candidates.get(h).add(k);
      }
    }));
    return candidates;
  }

  // Keys held for a while: the picture once still again is one of `candidates` (heldPictures);
  // returns the k it stands for.
  async function heldFrames(page, key, seconds, candidates, range) {
    await page.keyboard.down(key);
    await sleep(seconds * 1000);
    await page.keyboard.up(key);
    const h = await waitPicture(page, candidates, 10000);
    assert.ok(h, `after ${key} was held ${seconds} s the picture matched no replay with it held ${range.join(' to ')} frames`);
    return [...candidates.get(h)].sort((a, b) => a - b);
  }

  test('keys held in the page move the hero as kelvane-replay does', async () => {
    const rightRange = [20, 140];
    const rightPictures = heldPictures('R', { movie: '.*200\n', frames: 200 }, rightRange); // while the page loads
    const page = await open(site.url);
    assert.ok(await waitPicture(page, still, 15000), 'the standing hero never matched the replay');
    const right = await heldFrames(page, 'ArrowRight', 1, await rightPictures, rightRange);
    const k = Math.min(...right);
    const leftRange = [4, 60];
    const leftPictures = await heldPictures('L', { movie: `.*200\nR*${k}\n.*100\n`, frames: 300 + k }, leftRange);
    const left = await heldFrames(page, 'ArrowLeft', 0.4, leftPictures, leftRange);
    const frames = (ks) => (ks.length > 1 ? `${ks[0]} to ${ks[ks.length - 1]}` : `${ks[0]}`);
    console.log(`# Right held 1 s: as ${frames(right)} frames; Left held 0.4 s: as ${frames(left)} frames`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('none of the keys scrolls the page, even one that could scroll', async () => {
    const page = await open(site.url);
    await waitFrames(page, 1);
    await page.evaluate(() => {
      // Room to scroll in every direction, and a record of what the keys did.
      document.documentElement.style.overflow = 'auto';
      document.body.style.overflow = 'visible';
      document.body.style.width = document.body.style.height = '5000px';
      scrollTo(1000, 1000);
      window.unhandled = [];
      addEventListener('keydown', (e) => { if (!e.defaultPrevented) unhandled.push(e.code); });
    });
    for (const key of ['ArrowDown', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'KeyZ', 'KeyX']) {
      await page.keyboard.press(key);
      await refreshes(page, 3);
      assert.deepEqual(await page.evaluate(() => [scrollX, scrollY]), [1000, 1000], key);
    }
    assert.deepEqual(await page.evaluate(() => unhandled), []);
    await page.keyboard.press('PageDown'); // the page can scroll: only the game's keys do not
    await page.waitForFunction(() => scrollY > 1000, { timeout: 5000, polling: 20 })
      .catch(() => assert.fail('PageDown did not scroll: this test proves nothing'));
    await page.close();
  });

  test('every key counts as released when the page loses focus or is hidden', async () => {
    const page = await open(site.url + '?test');
    await waitFrames(page, 1);
    const keysAfter = async (lose) => {
      for (const key of ['ArrowLeft', 'ArrowRight', 'ArrowDown', 'KeyZ', 'KeyX']) await page.keyboard.down(key);
      const held = await page.evaluate(() => kelvaneTest.keys());
      await page.evaluate(lose);
      const after = await page.evaluate(() => kelvaneTest.keys());
      for (const key of ['ArrowLeft', 'ArrowRight', 'ArrowDown', 'KeyZ', 'KeyX']) await page.keyboard.up(key);
      return [held, after];
    };
    assert.deepEqual(await keysAfter(() => window.dispatchEvent(new Event('blur'))), [31, 0]);
    assert.deepEqual(
      await keysAfter(() => {
        Object.defineProperty(document, 'hidden', { value: true, configurable: true });
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }),
      [31, 0],
    );
    await page.close();
  });
});

describe('start-up errors', () => {
  let dir;
  let errorSite;
  const cases = [];
  before(async () => {
    // One folder per case: the web folder with one data file missing, or one damaged.
    dir = scratchDir('errors');
    const variant = (name, change) => {
      const d = path.join(dir, name);
      cpSync(WEB_DIR, d, { recursive: true });
      change(d);
      return name;
    };
    for (const f of DATA_FILES) {
      cases.push({ folder: variant(`without-${f}`, (d) => rmSync(path.join(d, f))), file: f, missing: true });
    }
    // A sheet read in the middle of start-up (files before it and after it), and a stage.
    const sheets = DATA_FILE_KINDS.filter((f) => f.kind === 'sheet').map((f) => f.name);
    const sheet = sheets[1] ?? sheets[0];
    const stage = DATA_FILE_KINDS.find((f) => f.kind === 'stage').name;
    cases.push({
      folder: variant('bad-sheet', (d) => writeFileSync(path.join(d, sheet), 'not a picture')),
      file: sheet,
      says: 'not a BMP file',
    });
    cases.push({
      folder: variant('short-stage', (d) => {
        const f = path.join(d, stage);
        writeFileSync(f, readFileSync(f).subarray(0, 5));
      }),
      file: stage,
    });
    errorSite = await serve(dir);
  });
  after(() => {
    errorSite?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  test('a missing or damaged data file is named in a box captioned Kelvane and no frame runs', async () => {
    for (const c of cases) {
      const page = await open(`${errorSite.url}${c.folder}/`);
      await page.waitForSelector('#error:not([hidden])', { timeout: 15000 });
      const shown = await page.evaluate(() => ({
        caption: document.getElementById('error-caption').textContent,
        text: document.getElementById('error-text').textContent,
        canvasHidden: document.getElementById('game').hidden,
      }));
      assert.equal(shown.caption, 'Kelvane', c.folder);
      assert.ok(shown.text.startsWith(c.file + ': '), `${c.folder}: "${shown.text}"`);
      if (c.missing) assert.match(shown.text, /cannot open file.*404/, c.folder);
      if (c.says) assert.ok(shown.text.includes(c.says), `${c.folder}: "${shown.text}"`);
      assert.ok(shown.canvasHidden, c.folder);
      await refreshes(page, 12);
      assert.equal(await page.evaluate(() => KelvanePage.stats.frames), 0, c.folder);
      // Start-up stops at the file: the later ones are not fetched.
      const later = DATA_FILES.slice(DATA_FILES.indexOf(c.file) + 1);
      assert.deepEqual(page.requested.filter((p) => later.some((f) => p.endsWith('/' + f))), [], c.folder);
      assert.deepEqual(page.errors, [], c.folder);
      await page.close();
    }
  });
});

describe('the web release package', { skip: !process.env.KELVANE_WEB_ZIP && 'KELVANE_WEB_ZIP is not set' }, () => {
  test('unpacks into one folder that any static server can serve, and plays', async () => {
    const zip = process.env.KELVANE_WEB_ZIP;
    const name = path.basename(zip, '.zip');
    const dir = scratchDir('package');
    let pkgSite;
    try {
      execFileSync('unzip', ['-q', zip, '-d', dir]);
      assert.deepEqual(readdirSync(dir), [name]);
      const folder = path.join(dir, name);
      const files = readdirSync(folder).sort();
      const expected = ['index.html', 'page.js', 'kelvane.js', 'kelvane.wasm', ...DATA_FILES, 'README.txt', 'LICENSE.txt'];
      assert.deepEqual(files, expected.sort());
      const readme = readFileSync(path.join(folder, 'README.txt'), 'utf8');
      for (const f of files) assert.match(readme, new RegExp(`^${f.replace('.', '\\.')}\\s`, 'm'), `README.txt on ${f}`);
      // The package's own data files make the reference pictures.
      const packageStill = await stillHashes(REPLAY, folder);
      pkgSite = await serve(folder);
      const page = await open(pkgSite.url);
      assert.ok(await waitPicture(page, packageStill, 15000), "the package's page never showed the still picture");
      await page.close();
    } finally {
      pkgSite?.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
