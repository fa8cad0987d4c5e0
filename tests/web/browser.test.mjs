// The web build in headless Chromium: its picture against kelvane-replay pixel for pixel, the
// keyboard, the page's layout, start-up errors, and the release package.
//   KELVANE_WEB_DIR   the web folder (src/platform/web/build.sh makes it)
//   KELVANE_REPLAY    kelvane-replay of the native build
//   KELVANE_WEB_ZIP   the web release package (scripts/package.sh web); its test is skipped unset
//   CHROMIUM          the browser (default /usr/bin/chromium)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  DATA_FILES, HEIGHT, ROOT, WIDTH, canvasPixels, given, hash, launchBrowser, replayPictures, scratchDir,
  serve, sleep, stillHashes, waitFrames, waitPicture,
} from './lib.mjs';

const WEB_DIR = path.resolve(given('KELVANE_WEB_DIR'));
const REPLAY = given('KELVANE_REPLAY');

let chromium;
let site;
let still; // hashes of the still pictures
before(async () => {
  still = stillHashes(REPLAY, WEB_DIR);
  chromium = await launchBrowser();
  site = await serve(WEB_DIR);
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

// The movie as kelvane-replay reads it and as steps for the test hook.
function parseMovie(text) {
  const steps = [];
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (line === '' || line.startsWith('#')) continue;
    const [keys, count = '1'] = line.split('*');
    steps.push({ keys: keys === '.' ? '' : keys, count: Number(count) });
  }
  return steps;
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
      await sleep(100);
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
    const steps = parseMovie(movie);
    const ends = [];
    let frame = 0;
    for (const s of steps) ends.push((frame += s.count));
    const expected = replayPictures(REPLAY, WEB_DIR, movie, [...new Set(ends)]);

    const page = await open(site.url + '?test');
    await waitFrames(page, 5); // the game runs on its own until the hook restarts it
    assert.equal(await page.evaluate((m) => kelvaneTest.restart(m), movie), true);
    for (const [i, s] of steps.entries()) {
      await page.evaluate((n) => kelvaneTest.step(n), s.count);
      const got = await canvasPixels(page);
      assert.ok(got.equals(expected.get(ends[i])), `the picture after frame ${ends[i]} differs from the replay's`);
    }
    // The refreshes run no frame of their own any more.
    const framesBefore = await page.evaluate(() => KelvanePage.stats.frames);
    await sleep(300);
    assert.equal(await page.evaluate(() => KelvanePage.stats.frames), framesBefore);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('the keyboard', () => {
  // Keys held for a while: the picture once still again is the replay's with the key held k
  // frames, for some k, sampled after the standing hero has had time to blink.
  async function heldFrames(page, key, seconds, before, range) {
    await page.keyboard.down(key);
    await sleep(seconds * 1000);
    await page.keyboard.up(key);
    const letter = { ArrowRight: 'R', ArrowLeft: 'L' }[key];
    const candidates = new Map();
    for (let k = range[0]; k <= range[1]; ++k) {
      const start = before.frames + k;
      const movie = `${before.movie}${letter}*${k}\n.*300\n`;
      for (const pixels of replayPictures(REPLAY, WEB_DIR, movie, [start + 60, start + 120, start + 180]).values()) {
        const h = hash(pixels);
        if (!candidates.has(h)) candidates.set(h, new Set());
        candidates.get(h).add(k);
      }
    }
    const h = await waitPicture(page, candidates, 10000);
    assert.ok(h, `after ${key} was held ${seconds} s the picture matched no replay with it held ${range.join(' to ')} frames`);
    return [...candidates.get(h)].sort((a, b) => a - b);
  }

  test('keys held in the page move the hero as kelvane-replay does', async () => {
    const page = await open(site.url);
    assert.ok(await waitPicture(page, still, 15000), 'the standing hero never matched the replay');
    const right = await heldFrames(page, 'ArrowRight', 1, { movie: '.*200\n', frames: 200 }, [20, 140]);
    const k = Math.min(...right);
    const left = await heldFrames(page, 'ArrowLeft', 0.4, { movie: `.*200\nR*${k}\n.*100\n`, frames: 300 + k }, [4, 60]);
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
      await sleep(50);
      assert.deepEqual(await page.evaluate(() => [scrollX, scrollY]), [1000, 1000], key);
    }
    assert.deepEqual(await page.evaluate(() => unhandled), []);
    await page.keyboard.press('PageDown'); // the page can scroll: only the game's keys do not
    await sleep(200);
    assert.ok(await page.evaluate(() => scrollY > 1000), 'PageDown did not scroll: this test proves nothing');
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
    cases.push({
      folder: variant('bad-buster', (d) => writeFileSync(path.join(d, 'buster.bmp'), 'not a picture')),
      file: 'buster.bmp',
      says: 'not a BMP file',
    });
    cases.push({
      folder: variant('short-stage', (d) => {
        const f = path.join(d, 'zorvel002.dat');
        writeFileSync(f, readFileSync(f).subarray(0, 5));
      }),
      file: 'zorvel002.dat',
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
      await sleep(200);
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
      const packageStill = stillHashes(REPLAY, folder);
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
