// The web build in headless Chromium: its picture against kelvane-replay pixel for pixel, the
// keyboard, the page's layout, stages the player opens, start-up errors, and the release package.
//   KELVANE_WEB_DIR   the web folder (scripts/cross-build.sh web makes it)
//   KELVANE_REPLAY    kelvane-replay of the native build
//   KELVANE_WEB_ZIP   the web release package (scripts/package.sh web); its test is skipped unset
//   CHROMIUM          the browser (default /usr/bin/chromium)
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import { deflateRawSync, deflateSync, gzipSync, inflateRawSync } from 'node:zlib';
import {
  DATA_FILES, DATA_FILE_KINDS, HEIGHT, PAGE_FILES, ROOT, WIDTH, canvasPixels, dropStageFile, given, hash, launchBrowser, openStageFile, refreshes,
  replayPictures, scratchDir, serve, sleep, stillHashes, waitFrames, waitPicture,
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

// Where the canvas and the bars are on the page, in CSS pixels.
const layout = (page) =>
  page.evaluate(() => {
    const c = document.getElementById('game');
    const r = c.getBoundingClientRect();
    // The bars shown, each as [top, bottom]: none may reach into the picture.
    const bars = ['bar', 'keys'].map((id) => document.getElementById(id).getBoundingClientRect())
      .filter((b) => b.height > 0).map((b) => [b.top, b.bottom]);
    return {
      backing: [c.width, c.height],
      box: [r.left, r.top, r.width, r.height],
      ratio: devicePixelRatio,
      covered: bars.some(([top, bottom]) => bottom > r.top && top < r.bottom),
      barsShown: bars.length,
      rendering: getComputedStyle(c).imageRendering,
      scrollable: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth,
    };
  });

describe('the page', () => {
  test('shows the still picture of kelvane-replay, scaled by whole numbers and centred, the bars clear of it', async () => {
    const page = await open(site.url);
    assert.equal(await page.title(), 'Kelvane');
    assert.ok(await waitPicture(page, still, 15000), 'the standing hero never matched the replay');
    let l = await layout(page);
    assert.deepEqual(l.backing, [WIDTH, HEIGHT]);
    assert.equal(l.rendering, 'pixelated');
    assert.deepEqual(l.box, [144, 76, 512, 448]); // 800 x 600: twice, centred
    assert.equal(l.scrollable, false);
    assert.deepEqual([l.barsShown, l.covered], [2, false]);
    for (const [viewport, box] of [
      [{ width: 1920, height: 1080 }, [448, 92, 1024, 896]], // four times
      [{ width: 600, height: 500, deviceScaleFactor: 2 }, [44, 26, 512, 448]], // 4 screen pixels each
      [{ width: 800, height: 470 }, [272, 123, 256, 224]], // twice would leave the bars no room
    ]) {
      await page.setViewport(viewport);
      await page.waitForFunction((want) => {
        const r = document.getElementById('game').getBoundingClientRect();
        return JSON.stringify([r.left, r.top, r.width, r.height]) === JSON.stringify(want);
      }, { timeout: 5000, polling: 20 }, box).catch(() => {}); // a layout that never comes is told below
      l = await layout(page);
      assert.deepEqual(l.box, box, JSON.stringify(viewport));
      assert.deepEqual([l.barsShown, l.covered, l.scrollable], [2, false, false], JSON.stringify(viewport));
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a window smaller than the picture shows all of it, scaled down, with no bar over it', async () => {
    const page = await open(site.url, { width: 200, height: 150 });
    assert.ok(await waitPicture(page, still, 15000), 'the standing hero never matched the replay');
    // 150 / 224 of the picture's size, centred: [(200 - 256 * 150 / 224) / 2, 0, 256 * 150 / 224, 150].
    const l = await layout(page);
    const want = [(200 - (256 * 150) / 224) / 2, 0, (256 * 150) / 224, 150];
    assert.ok(l.box.every((v, i) => Math.abs(v - want[i]) < 0.01), `the picture is at ${l.box}, not ${want}`);
    assert.deepEqual([l.covered, l.scrollable], [false, false]);
    // Larger, and the picture is whole-number again, the top bar back once it fits beside it (its
    // buttons take some 520 pixels).
    await page.setViewport({ width: 560, height: 300 });
    await page.waitForFunction(() => document.getElementById('game').getBoundingClientRect().width === 256,
      { timeout: 5000, polling: 20 }).catch(() => {});
    const m = await layout(page);
    assert.deepEqual([m.box, m.barsShown > 0, m.covered], [[152, 38, 256, 224], true, false]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a change of the device pixels to a CSS pixel alone fits the picture again in whole device pixels', async () => {
    const page = await open(site.url);
    await waitFrames(page, 1);
    // Only the media query on the ratio may refit: the page's resize listeners hear nothing.
    // (Headless Chromium evaluates media queries again only when the viewport changes too, so
    // each step also changes the window's height by a pixel, which leaves the bars' size alone.)
    await page.evaluate(() => addEventListener('resize', (e) => e.stopImmediatePropagation(), true));
    // 800 x 600 CSS pixels leave 600 less the two bars' room (about 2 x 24) for the picture.
    for (const [ratio, scale, height] of [[1.25, 3, 601], [2, 4, 600], [1, 2, 601], [3, 7, 600]]) {
      await page.setViewport({ width: 800, height, deviceScaleFactor: ratio });
      const css = [(WIDTH * scale) / ratio, (HEIGHT * scale) / ratio];
      await page.waitForFunction((want) => {
        const r = document.getElementById('game').getBoundingClientRect();
        return Math.abs(r.width - want[0]) < 0.01 && Math.abs(r.height - want[1]) < 0.01;
      }, { timeout: 5000, polling: 20 }, css).catch(() => {});
      const l = await layout(page);
      assert.equal(l.ratio, ratio);
      // Whole device pixels, to within the layout's 1/64 of a CSS pixel.
      const device = [l.box[2] * ratio, l.box[3] * ratio];
      assert.ok(Math.abs(device[0] - WIDTH * scale) < 0.1 && Math.abs(device[1] - HEIGHT * scale) < 0.1,
        `ratio ${ratio}: ${device} device pixels, not ${scale} times the picture`);
      assert.equal(l.covered, false, `ratio ${ratio}`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('names its buttons for screen readers, and the keyboard reaches each with a visible focus without losing the game its keys', async () => {
    const page = await open(site.url + '?test');
    await waitFrames(page, 1);
    // The accessibility tree: the title, every button shown with its name, the keys' list.
    const tree = async () => {
      const { nodes } = await page.send('Accessibility.getFullAXTree');
      const named = (role) => nodes.filter((n) => !n.ignored && n.role?.value === role).map((n) => n.name?.value);
      return { heading: named('heading'), buttons: named('button'), lists: named('list') };
    };
    const names = await tree();
    names.buttons.sort();
    assert.deepEqual(names, { heading: ['Kelvane'], buttons: ['Edit', 'Fullscreen', 'Keys', 'Open', 'Sound', 'Stages'], lists: ['Keys'] });
    const keysText = await page.evaluate(() => document.getElementById('keys').textContent.replace(/\s+/g, ' '));
    for (const said of [/\u2190 \u2192 walk/, /Z jump, hold for higher/, /\u2193\+Z slide/, /X fire/, /P pause/, /E edit/]) assert.match(keysText, said);

    // Tab goes from button to button, each drawn with its focus ring.
    const focused = () => page.evaluate(() => {
      const e = document.activeElement;
      return e === document.body ? null : [e.id, e.matches(':focus-visible') && getComputedStyle(e).outlineStyle !== 'none'];
    });
    const order = [];
    for (let i = 0; i < 6; ++i) {
      await page.keyboard.press('Tab');
      order.push(await focused());
    }
    assert.deepEqual(order, [['stages', true], ['edit', true], ['stage-open', true], ['keys-open', true], ['fullscreen', true], ['sound', true]]);

    // On the focused Fullscreen button the game's keys still play and press nothing.
    await page.evaluate(() => document.getElementById('fullscreen').focus({ focusVisible: true }));
    for (const key of ['ArrowLeft', 'ArrowRight', 'ArrowDown', 'KeyZ', 'KeyX']) await page.keyboard.down(key);
    assert.equal(await page.evaluate(() => kelvaneTest.keys()), 31);
    for (const key of ['ArrowLeft', 'ArrowRight', 'ArrowDown', 'KeyZ', 'KeyX']) await page.keyboard.up(key);
    assert.deepEqual(await focused(), ['fullscreen', true]);
    assert.equal(await page.evaluate(() => document.fullscreenElement), null);
    // Enter presses it: the page goes fullscreen, and the button says so.
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('fullscreen').getAttribute('aria-pressed') === 'true',
      { timeout: 5000, polling: 20 });
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.getElementById('fullscreen').getAttribute('aria-pressed') === 'false',
      { timeout: 5000, polling: 20 });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('fetches the pack and each data file once from its own folder, the data files side by side', async () => {
    const page = await open(site.url);
    await waitFrames(page, 1);
    const data = page.requested.filter((p) => DATA_FILES.some((f) => p.endsWith('/' + f)));
    assert.deepEqual(data.sort(), DATA_FILES.map((f) => '/' + f).sort());
    assert.deepEqual(page.requested.filter((p) => /\/kelvane[^/]*$/.test(p)).sort(), ['/kelvane-pack.js', '/kelvane.js']);
    // All asked for before any has come: none waits for another.
    const times = await page.evaluate((names) => performance.getEntriesByType('resource')
      .filter((r) => names.includes(new URL(r.name).pathname.slice(1))).map((r) => [r.startTime, r.responseEnd]), DATA_FILES);
    assert.equal(times.length, DATA_FILES.length);
    assert.ok(Math.max(...times.map(([asked]) => asked)) < Math.min(...times.map(([, came]) => came)), JSON.stringify(times));
    await page.close();
  });

  test("names the game's answers and stage kinds with the values of page_calls.hpp", async () => {
    const header = readFileSync(path.join(ROOT, 'src/platform/web/page_calls.hpp'), 'utf8');
    const values = (name) => Object.fromEntries([...new RegExp(`enum class ${name} : int \\{([^}]*)\\}`).exec(header)[1]
      .matchAll(/^\s*(\w+) = (\d+),/gm)].map(([, key, value]) => [key, Number(value)]));
    const page = await open(site.url);
    assert.deepEqual(await page.evaluate(() => ({ ...Kelvane.loader.Result })), values('PageResult'));
    assert.deepEqual(await page.evaluate(() => ({ ...Kelvane.loader.StageKind })), values('StageKind'));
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
    const framesBefore = await page.evaluate(() => Kelvane.page.stats.frames);
    await refreshes(page, 20);
    assert.equal(await page.evaluate(() => Kelvane.page.stats.frames), framesBefore);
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

  test('a key pressed and let go between two frames is held in the next frame alone', async () => {
    // Landed after 60 frames, the hero is in the air six frames after Z held one frame, and
    // standing without it.
    const expected = (await replayPictures(REPLAY, WEB_DIR, '.*60\nZ\n.*5\n', [66])).get(66);
    const standing = (await replayPictures(REPLAY, WEB_DIR, '.*66\n', [66])).get(66);
    assert.ok(!expected.equals(standing), 'the fixture shows no jump');
    const page = await open(site.url + '?test');
    await waitFrames(page, 1);
    assert.equal(await page.evaluate(() => kelvaneTest.restart('')), true); // keys from the page
    await page.evaluate(() => kelvaneTest.step(60));
    await page.keyboard.down('KeyZ');
    await page.keyboard.up('KeyZ');
    assert.equal(await page.evaluate(() => kelvaneTest.keys()), 0, 'Z is let go');
    await page.evaluate(() => kelvaneTest.step(6));
    assert.ok((await canvasPixels(page)).equals(expected), 'Z tapped: the picture differs from the replay with Z one frame');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('touch, keys of your own, and pause', () => {
  // The centre of the touch button named `name`, in CSS pixels.
  const centre = (page, name) => page.evaluate((n) => {
    const r = document.querySelector(`#touch button[aria-label="${n}"]`).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, name);
  // A touch event of `type` for the fingers `points` ([id, {x, y}]): those put down, moved, or
  // (touchEnd) lifted.
  const touch = (page, type, points) => page.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([id, p]) => ({ id, x: p.x, y: p.y })),
  });
  const shownButtons = (page) => page.evaluate(() =>
    [...document.querySelectorAll('#touch button')].filter((b) => b.getBoundingClientRect().width > 0)
      .map((b) => b.getAttribute('aria-label')).sort());

  test('on a touch screen, Right held with Jump tapped moves the hero as kelvane-replay does; a finger slides from Left to Right', async () => {
    // Held Right 30 frames, Jump with it 12, Right alone 20, then nothing for 40.
    const movie = '.\nR*30\nRZ*12\nR*20\n.*40\n';
    const expected = await replayPictures(REPLAY, WEB_DIR, movie, [31, 43, 63, 103]);
    const page = await chromium.browser.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e.message));
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await page.setViewport({ width: 800, height: 600 });
    await page.goto(site.url + '?test');
    await waitFrames(page, 1);
    assert.deepEqual(await shownButtons(page), ['Down', 'Fire', 'Jump', 'Left', 'Pause', 'Right']);
    const box = (await layout(page)).box;
    assert.deepEqual([box[2] / WIDTH, box[3] / HEIGHT], [2, 2], 'the picture keeps its whole-number fit');
    // Over the picture only where the room beside it is too narrow, and then see-through.
    const placement = () => page.evaluate(() => {
      const c = document.getElementById('game').getBoundingClientRect();
      return [...document.querySelectorAll('#touch button')].map((b) => {
        const r = b.getBoundingClientRect();
        const over = r.right > c.left && r.left < c.right && r.bottom > c.top && r.top < c.bottom;
        return over ? Number(getComputedStyle(b).opacity) < 0.6 : 'beside';
      });
    });
    const narrow = await placement(); // 144 pixels beside the picture: too few for three buttons
    assert.ok(narrow.includes(true) && !narrow.includes(false), `over the picture or not: ${narrow}`);
    await page.setViewport({ width: 1920, height: 1080 });
    await page.waitForFunction(() => document.getElementById('game').getBoundingClientRect().width === 1024,
      { timeout: 5000, polling: 20 });
    assert.deepEqual(await placement(), Array(6).fill('beside'));
    await page.setViewport({ width: 800, height: 600 });
    await page.waitForFunction(() => document.getElementById('game').getBoundingClientRect().width === 512,
      { timeout: 5000, polling: 20 });
    const [left, right, jump] = [await centre(page, 'Left'), await centre(page, 'Right'), await centre(page, 'Jump')];

    assert.equal(await page.evaluate(() => kelvaneTest.restart('.\n')), true);
    await page.evaluate(() => kelvaneTest.step(1));
    const framesAndKeys = async (count) => {
      const keys = await page.evaluate(() => kelvaneTest.keys());
      await page.evaluate((n) => kelvaneTest.step(n), count);
      return keys;
    };
    await touch(page, 'touchStart', [[1, right]]);
    assert.equal(await framesAndKeys(30), 2);
    assert.ok((await canvasPixels(page)).equals(expected.get(31)), 'Right held: the picture differs from the replay');
    await touch(page, 'touchStart', [[1, right], [2, jump]]);
    assert.equal(await framesAndKeys(12), 2 | 8);
    assert.ok((await canvasPixels(page)).equals(expected.get(43)), 'Right and Jump: the picture differs from the replay');
    await touch(page, 'touchEnd', [[2, jump]]); // the Jump finger lifted
    assert.equal(await framesAndKeys(20), 2);
    assert.ok((await canvasPixels(page)).equals(expected.get(63)), 'Jump let go: the picture differs from the replay');
    await touch(page, 'touchEnd', [[1, right]]);
    assert.equal(await framesAndKeys(40), 0);
    assert.ok((await canvasPixels(page)).equals(expected.get(103)), 'all let go: the picture differs from the replay');

    // A finger from Left onto Right, through the gap between them: Left, nothing, Right.
    const slid = [];
    await touch(page, 'touchStart', [[3, left]]);
    for (const at of [left, { x: (left.x + right.x) / 2, y: left.y }, right]) {
      await touch(page, 'touchMove', [[3, at]]);
      slid.push(await page.evaluate(() => kelvaneTest.keys()));
    }
    await touch(page, 'touchEnd', [[3, right]]);
    slid.push(await page.evaluate(() => kelvaneTest.keys()));
    assert.deepEqual(slid, [1, 4, 2, 0]); // the gap is the Down button's
    // Touches neither scroll nor select anything.
    assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, String(getSelection())]), [0, 0, '']);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a page played with mouse and keyboard shows no touch button', async () => {
    const page = await open(site.url);
    await waitFrames(page, 1);
    assert.deepEqual(await shownButtons(page), []);
    await page.close();
  });

  test('a key chosen in the Keys dialog plays as the one it replaced, after a reload too, and Reset gives the game\'s keys back', async () => {
    const movie = '.\nZ*20\n.*40\n';
    const expected = (await replayPictures(REPLAY, WEB_DIR, movie, [61])).get(61);
    const page = await open(site.url + '?test');
    await waitFrames(page, 1);
    const click = (selector) => page.evaluate((s) => document.querySelector(s).click(), selector);
    const dialog = () => page.evaluate(() => ({
      open: document.getElementById('keys-dialog').open,
      message: document.getElementById('keys-message').textContent,
      list: document.getElementById('keys').textContent,
    }));
    await click('#keys-open');
    assert.equal((await dialog()).open, true);
    await click('#key-fire');
    await page.keyboard.press('KeyZ'); // Jump's
    assert.match((await dialog()).message, /Z is already the key for Jump/);
    await page.keyboard.press('Escape'); // leaves Fire as it was, the dialog open
    await click('#key-jump');
    await page.keyboard.press('KeyK');
    assert.deepEqual(await page.evaluate(() => [
      document.getElementById('key-fire').textContent, document.getElementById('key-jump').textContent]), ['X', 'K']);
    await page.keyboard.press('Escape');
    assert.equal((await dialog()).open, false);

    await page.goto(site.url + '?test');
    await waitFrames(page, 1);
    assert.match((await dialog()).list, /K jump/);
    await page.keyboard.down('KeyZ');
    assert.equal(await page.evaluate(() => kelvaneTest.keys()), 0);
    await page.keyboard.up('KeyZ');
    assert.equal(await page.evaluate(() => kelvaneTest.restart('.\n')), true);
    await page.evaluate(() => kelvaneTest.step(1));
    await page.keyboard.down('KeyK');
    await page.evaluate(() => kelvaneTest.step(20));
    await page.keyboard.up('KeyK');
    await page.evaluate(() => kelvaneTest.step(40));
    assert.ok((await canvasPixels(page)).equals(expected), 'K held 20 frames: the picture differs from the replay with Z');

    await click('#keys-open');
    await click('#keys-reset');
    await click('#keys-close');
    await page.goto(site.url + '?test');
    await waitFrames(page, 1);
    assert.match((await dialog()).list, /Z jump/);
    const heldMask = async (key) => {
      await page.keyboard.down(key);
      const mask = await page.evaluate(() => kelvaneTest.keys());
      await page.keyboard.up(key);
      return mask;
    };
    assert.deepEqual([await heldMask('KeyZ'), await heldMask('KeyK')], [8, 0]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // A phone, upright and on its side: touch alone, three device pixels to a CSS pixel.
  for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
    test(`on a phone at ${viewport.width} x ${viewport.height}: a touch legend clear of the touch buttons, a Pause button, the picture's size kept when the run's time comes`, async () => {
      const page = await chromium.browser.newPage();
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(e.message));
      await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
      await page.send('Emulation.setDeviceMetricsOverride', { ...viewport, deviceScaleFactor: 3, mobile: true });
      await page.goto(site.url + '?test');
      await waitFrames(page, 1);
      const seen = await page.evaluate(() => {
        const rect = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
        const buttons = [...document.querySelectorAll('#touch button')].map(rect).filter(([l, , r]) => r > l);
        const legend = [document.getElementById('keys'), ...document.querySelectorAll('#keys li')].map(rect);
        const meets = (a, b) => a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
        return {
          text: document.getElementById('keys').textContent,
          label: document.getElementById('keys').getAttribute('aria-label'),
          keyCaps: document.querySelectorAll('#keys kbd').length,
          shown: legend[0][3] > legend[0][1] && getComputedStyle(document.getElementById('keys')).display !== 'none',
          under: legend.filter((l) => buttons.some((b) => meets(l, b))).length,
          overPicture: legend.filter((l) => meets(l, rect(document.getElementById('game')))).length,
        };
      });
      assert.deepEqual([seen.shown, seen.keyCaps, seen.under, seen.overPicture], [true, 0, 0, 0], JSON.stringify(seen));
      assert.match(seen.text, /walk.*Jump.*slide.*Fire/);
      assert.equal(seen.label, 'Touch buttons');
      assert.deepEqual(await shownButtons(page), ['Down', 'Fire', 'Jump', 'Left', 'Pause', 'Right']);

      // The run's time (as the game tells it at the goal) comes: the picture keeps its size and place.
      const before = (await layout(page)).box;
      await page.evaluate(() => { document.getElementById('run-time').textContent = 'goal in 12345 frames (205.75 s), best 12345 frames (205.75 s)'; });
      await refreshes(page, 3);
      const after = await layout(page);
      assert.deepEqual([after.box, after.covered], [before, false]);

      // Pause: a tap pauses, another goes on.
      const paused = () => page.evaluate(() => document.getElementById('paused').textContent);
      const pause = await centre(page, 'Pause');
      for (const want of ['Paused', '']) {
        await touch(page, 'touchStart', [[1, pause]]);
        await touch(page, 'touchEnd', []);
        assert.equal(await paused(), want);
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('P pauses: no frame runs and the picture stays, the page says Paused; P again goes on', async () => {
    const page = await open(site.url);
    await waitFrames(page, 5);
    await page.keyboard.press('KeyP');
    await refreshes(page, 2);
    const frames = await page.evaluate(() => Kelvane.page.stats.frames);
    const picture = await canvasPixels(page);
    await refreshes(page, 30);
    assert.equal(await page.evaluate(() => Kelvane.page.stats.frames), frames);
    assert.ok((await canvasPixels(page)).equals(picture), 'the picture changed while paused');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('paused').textContent,
      document.getElementById('pause-sign').getBoundingClientRect().width > 0]), ['Paused', true]);
    assert.equal(await page.title(), 'Kelvane - Paused');
    await page.keyboard.press('KeyP');
    await waitFrames(page, frames + 10, 5000);
    assert.equal(await page.title(), 'Kelvane');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('the sound', () => {
  // Web Audio's own state: the context none until a key, tap or click, running while the sound is
  // on, suspended while it is off; the Sound button pressed while it is on.
  const sound = (page) => page.evaluate(() => ({
    ...Kelvane.audio.state(), pressed: document.getElementById('sound').getAttribute('aria-pressed'),
  }));
  const until = (page, context) => page.waitForFunction((c) => Kelvane.audio.state().context === c,
    { timeout: 5000, polling: 20 }, context);

  test('starts at the first key with no warning; the Sound button and M turn it off and on, and the page remembers', async () => {
    const page = await open(site.url);
    const logged = [];
    page.on('log', (entry) => logged.push(entry));
    await waitFrames(page, 5);
    assert.deepEqual(await sound(page), { on: true, context: 'none', played: 0, hushed: false, pressed: 'true' }, 'no sound before a key');

    // A jump: the context starts with the key, and the jump's and the landing's sound are played.
    await page.keyboard.down('KeyZ');
    await until(page, 'running');
    await refreshes(page, 10);
    await page.keyboard.up('KeyZ');
    await page.waitForFunction(() => Kelvane.audio.state().played > 0, { timeout: 5000, polling: 20 });

    await page.keyboard.press('KeyM');
    await until(page, 'suspended');
    assert.equal((await sound(page)).pressed, 'false');
    const played = (await sound(page)).played;
    await page.keyboard.press('KeyX'); // a shot: no sound while it is off
    await refreshes(page, 10);
    assert.equal((await sound(page)).played, played);

    await page.evaluate(() => document.getElementById('sound').click());
    await until(page, 'running');
    assert.equal((await sound(page)).pressed, 'true');
    await page.evaluate(() => document.getElementById('sound').click());
    await until(page, 'suspended');

    // Off is remembered: after a reload no context is made, even at a key, until the sound is on.
    await page.goto(site.url);
    await waitFrames(page, 2);
    await page.keyboard.press('KeyX');
    await refreshes(page, 5);
    assert.deepEqual(await sound(page), { on: false, context: 'none', played: 0, hushed: false, pressed: 'false' });
    await page.keyboard.press('KeyM');
    await until(page, 'running');
    assert.equal((await sound(page)).pressed, 'true');
    await page.goto(site.url);
    await waitFrames(page, 2);
    assert.equal((await sound(page)).on, true);

    assert.deepEqual(logged.filter((e) => /audio/i.test(e.text)), [], 'a warning about the sound');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // No frame comes while the page is hidden: what sounds fades out then, as in a pause, and the
  // next frame's sound fades in again. (Headless, the test tells the page it is hidden and shown.)
  test('a page hidden fades its sound out, and the next frame brings it back', async () => {
    const page = await open(site.url);
    await waitFrames(page, 5);
    await page.keyboard.press('KeyX');
    await until(page, 'running');
    const hidden = (on) => page.evaluate((h) => {
      if (h) Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      else delete document.hidden;
      document.dispatchEvent(new Event('visibilitychange'));
      return Kelvane.audio.state().hushed;
    }, on);
    assert.equal(await hidden(true), true, 'hidden, the sound did not fade out');
    await hidden(false);
    await page.keyboard.press('KeyX'); // a shot: a frame with sound
    await page.waitForFunction(() => !Kelvane.audio.state().hushed, { timeout: 5000, polling: 20 });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the Keys dialog moves the mute key', async () => {
    const page = await open(site.url);
    await waitFrames(page, 2);
    await page.evaluate(() => document.getElementById('keys-open').click());
    await page.evaluate(() => document.getElementById('key-mute').click());
    await page.keyboard.press('KeyN');
    assert.equal(await page.evaluate(() => document.getElementById('key-mute').textContent), 'N');
    await page.keyboard.press('Escape');
    await page.keyboard.press('KeyM');
    await refreshes(page, 5);
    assert.equal((await sound(page)).on, true, 'M is no longer the mute key');
    await page.keyboard.press('KeyN');
    await page.waitForFunction(() => !Kelvane.audio.state().on, { timeout: 5000, polling: 20 });
    await page.evaluate(() => { localStorage.removeItem('kelvane-keys'); localStorage.removeItem('kelvane-sound'); });
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('gamepads', () => {
  // A pad of the standard mapping (or another) that the test holds; the page reads it through
  // navigator.getGamepads once a frame, from the moment it has shown itself (gamepadconnected).
  test('a standard pad plays as the keys it stands for; a pad of another mapping and a stick inside its dead zone do nothing', async () => {
    // Each step: what the pad holds, the same as a movie line, and for how many frames.
    const steps = [
      { pad: {}, line: '.', frames: 60 },
      { pad: { axes: [0.8, 0] }, line: 'R', frames: 40 },
      { pad: { buttons: [14, 0] }, line: 'LZ', frames: 20 },
      { pad: { buttons: [2] }, line: 'X', frames: 10 },
      { pad: { axes: [0, 0.3] }, line: '.', frames: 30 }, // inside the dead zone
      { pad: { axes: [0, 0.9], buttons: [0] }, line: 'DZ', frames: 5 },
      { pad: { axes: [-0.3, 0], buttons: [15] }, line: 'R', frames: 25 },
      { pad: { buttons: [0, 14], mapping: '' }, line: '.', frames: 30 }, // not the standard mapping
    ];
    let movie = '';
    let frame = 0;
    const ends = [];
    for (const step of steps) {
      movie += `${step.line}*${step.frames}\n`;
      ends.push((frame += step.frames));
    }
    const expected = await replayPictures(REPLAY, WEB_DIR, movie, ends);

    const page = await open(site.url + '?test');
    await waitFrames(page, 5);
    await page.evaluate(() => {
      window.heldPad = null;
      navigator.getGamepads = () => [null, window.heldPad];
      dispatchEvent(new Event('gamepadconnected'));
    });
    assert.equal(await page.evaluate(() => kelvaneTest.restart('')), true); // keys from the page
    for (const [i, step] of steps.entries()) {
      await page.evaluate(({ buttons = [], axes = [0, 0], mapping = 'standard' }) => {
        window.heldPad = {
          connected: true, mapping, axes: [...axes, 0, 0],
          buttons: Array.from({ length: 17 }, (_, b) => ({ pressed: buttons.includes(b), value: buttons.includes(b) ? 1 : 0 })),
        };
      }, step.pad);
      await page.evaluate((n) => kelvaneTest.step(n), step.frames);
      assert.ok((await canvasPixels(page)).equals(expected.get(ends[i])),
        `after frame ${ends[i]} (the pad as ${step.line}) the picture differs from the replay's`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe("a stage of the player's own", () => {
  // A 20 x 14 map: a floor two rows deep, a shelf in the air and a pillar on the right; the hero
  // starts on the floor at x 40 and the goal stands in his way to the pillar.
  const COLUMNS = 20;
  const ROWS = 14;
  const gids = Array.from({ length: COLUMNS * ROWS }, (_, k) => {
    const [c, r] = [k % COLUMNS, Math.floor(k / COLUMNS)];
    if (r === 13) return 6;
    if (r === 12) return 1;
    if (r === 6 && c >= 3 && c <= 6) return 2;
    if (c === 16 && r >= 9) return 8;
    return 0;
  });
  const MOVIE = '.*20\nR*40\nRZ*12\nR*100\n.*30\n';
  const tileset = { firstgid: 1, name: 'tiles', tilewidth: 16, tileheight: 16, columns: 16, tilecount: 32, image: 'zorvel.bmp' };
  const tmj = (layer, tilesets = [tileset]) => JSON.stringify({
    type: 'map', orientation: 'orthogonal', infinite: false, width: COLUMNS, height: ROWS, tilewidth: 16, tileheight: 16,
    tilesets,
    layers: [
      { type: 'tilelayer', name: 'stage', width: COLUMNS, height: ROWS, ...layer },
      { type: 'objectgroup', name: 'marks', objects: [
        { name: 'start', point: true, x: 40, y: 192 }, { name: 'goal', x: 150, y: 150, width: 16, height: 42 }] },
    ],
  }, null, 1);
  const littleEndian = Buffer.from(new Uint32Array(gids).buffer);
  const tmx = (data, tilesetXml = '<tileset firstgid="1" name="tiles" tilewidth="16" tileheight="16" tilecount="32" columns="16">\n'
    + '  <image source="zorvel.bmp" width="256" height="32"/>\n </tileset>') => `<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="orthogonal" renderorder="right-down" width="${COLUMNS}" height="${ROWS}" tilewidth="16" tileheight="16" infinite="0">
 ${tilesetXml}
 <layer id="1" name="stage" width="${COLUMNS}" height="${ROWS}">
  ${data}
 </layer>
 <objectgroup id="2" name="marks">
  <object id="1" name="start" x="40" y="192"><point/></object>
  <object id="2" name="goal" x="150" y="150" width="16" height="42"/>
 </objectgroup>
</map>
`;
  const files = {
    'mine.tmj': tmj({ data: gids }),
    'zlib.tmx': tmx(`<data encoding="base64" compression="zlib">\n   ${deflateSync(littleEndian).toString('base64')}\n  </data>`),
    'gzip.tmx': tmx(`<data encoding="base64" compression="gzip">${gzipSync(littleEndian).toString('base64')}</data>`),
    'gzip.json': tmj({ encoding: 'base64', compression: 'gzip', data: gzipSync(littleEndian).toString('base64') }),
  };
  // A .tmx with the stage's name among its properties.
  files['named.tmx'] = files['zlib.tmx'].replace(' <tileset', ' <properties>\n  <property name="name" value="Pit &amp; Goal"/>\n </properties>\n <tileset');
  // What cannot be played, and what the message says past "cannot play the stage NAME: ".
  const bad = [
    ['broken.tmj', '{\n "type": "map",\n "width": 20 20,\n "height": 14\n}\n', /^not a JSON file: parse error at line 3, column \d+/],
    // Control characters, named with their codes as the desktop names them (the page's snprintf).
    ['control.tmj', '{\n "type": "map\u0001"\n}\n',
      /^not a JSON file: parse error at line 2, column 14: [^\n]*control character U\+0001 \(SOH\)[^\n]*; last read: '"map<U\+0001>'$/],
    ['bell.tmj', tmj({ data: gids }).replace('"type": "map",', '"type": "map",\n "properties": [{ "name": "name", "type": "string", "value": "a\\u0007b" }],'),
      /^the map's property "name" holds a control character \(U\+0007\) at character 2; /],
    ['zstd.tmj', tmj({ encoding: 'base64', compression: 'zstd', data: 'KLUv/Q==' }), /compressed with zstd/],
    ['damaged.tmj', tmj({ encoding: 'base64', compression: 'zlib', data: deflateSync(littleEndian).subarray(0, 20).toString('base64') }),
      /zlib data is damaged or cut short/],
    ['external.tmx', tmx(`<data encoding="csv">${gids.join(',')}</data>`, '<tileset firstgid="1" source="tiles.tsx"/>'),
      /^the tileset is an external file \(tiles\.tsx\)/],
    ['broken.tmx', files['gzip.tmx'].replace('</layer>', '</layr>'), /^line 8: not an XML file: [^\n]*\blayr\b[^\n]*$/],
    ['flipped.tmx', tmx(`<data encoding="csv">${[0x80000001, ...gids.slice(1)].join(',')}</data>`), /flipped or rotated/],
    ['stage.png', 'PNG', /^not a stage file this game reads/],
  ];
  let dir;
  let stageStill;
  let expected; // the replay's pictures after each line of MOVIE on mine.tmj
  let runTold; // what the replay tells of the runs of MOVIE
  const ends = [];
  before(async () => {
    dir = scratchDir('stages');
    for (const [name, text] of [...Object.entries(files), ...bad]) writeFileSync(path.join(dir, name), text);
    const stage = ['--stage', path.join(dir, 'mine.tmj')];
    let frame = 0;
    for (const count of movieRuns(MOVIE)) ends.push((frame += count));
    [stageStill, expected, runTold] = await Promise.all([
      stillHashes(REPLAY, WEB_DIR, stage),
      replayPictures(REPLAY, WEB_DIR, MOVIE, ends, stage),
      (() => {
        const run = promisify(execFile)(REPLAY, ['--assets', WEB_DIR + path.sep, ...stage, '-']);
        run.child.stdin.end(MOVIE);
        return run;
      })(),
    ]);
  });
  after(() => rmSync(dir, { recursive: true, force: true }));

  const openStage = (page, name) => openStageFile(page, path.join(dir, name));
  const dropStage = (page, name) => dropStageFile(page, path.join(dir, name));
  const shown = (page) => page.evaluate(() => ({
    name: document.getElementById('stage-name').textContent,
    error: document.getElementById('stage-error').hidden ? null : document.getElementById('stage-error').textContent,
    runTime: document.getElementById('run-time').textContent,
    canvasHidden: document.getElementById('game').hidden,
    errorBoxHidden: document.getElementById('error').hidden,
  }));

  // The movie through the test hook on the stage the page plays: the picture after each line
  // against the replay's on mine.tmj.
  async function playsLikeTheTmj(page, name) {
    assert.equal(await page.evaluate((m) => kelvaneTest.restart(m), MOVIE), true, name);
    for (const [i, count] of movieRuns(MOVIE).entries()) {
      await page.evaluate((n) => kelvaneTest.step(n), count);
      assert.ok((await canvasPixels(page)).equals(expected.get(ends[i])), `${name}: the picture after frame ${ends[i]} differs from the replay's`);
    }
  }

  test('a .tmj opened on the page plays from its start as kelvane-replay --stage does, and tells the runs at the goal', async () => {
    const page = await open(site.url + '?test');
    assert.ok(await waitPicture(page, still, 15000), "the game's own stage never showed");
    await openStage(page, 'mine.tmj');
    assert.deepEqual(await shown(page), { name: 'mine.tmj', error: null, runTime: '', canvasHidden: false, errorBoxHidden: true });
    assert.ok(await waitPicture(page, stageStill, 15000), 'the hero never stood at the start of mine.tmj');

    await playsLikeTheTmj(page, 'mine.tmj');
    // The replay tells each run on its error stream: "kelvane-replay: frame N: goal in ...".
    const runs = runTold.stderr.split('\n').filter((l) => l.includes(': goal in ')).map((l) => l.replace(/^.*?frame \d+: /, ''));
    assert.ok(runs.length > 0, `the movie reaches no goal: ${runTold.stderr}`);
    assert.equal((await shown(page)).runTime, runs[runs.length - 1]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // Proving Ground, every thing on it: its movie through the test hook, from the .tmj and from
  // the .tmx kelvane-assets makes of it (the page turns the XML into JSON, things and all),
  // against the replay after each line, and the run the page tells is the replay's.
  test("Proving Ground's movie plays on the page as in kelvane-replay, from its .tmj and its .tmx", async () => {
    const tmj = path.join(ROOT, 'assets/stages/proving-ground.tmj');
    const movie = readFileSync(path.join(ROOT, 'assets/stages/proving-ground.movie'), 'utf8');
    const tmx = path.join(dir, 'proving-ground.tmx');
    execFileSync(given('KELVANE_ASSETS'), ['convert', tmj, tmx], { stdio: 'pipe' });
    const lineEnds = [];
    let frame = 0;
    for (const count of movieRuns(movie)) lineEnds.push((frame += count));
    const pictures = await replayPictures(REPLAY, WEB_DIR, movie, lineEnds, ['--stage', tmj]);
    const told = await (() => {
      const run = promisify(execFile)(REPLAY, ['--assets', WEB_DIR + path.sep, '--stage', tmj, '-']);
      run.child.stdin.end(movie);
      return run;
    })();
    const goal = told.stderr.split('\n').find((l) => l.includes(': goal in ')).replace(/^.*?frame \d+: /, '');
    assert.match(goal, /gems 3 of 3, targets 1 of 1/);
    const page = await open(site.url + '?test');
    await waitFrames(page, 1);
    for (const file of [tmj, tmx]) {
      await openStageFile(page, file);
      assert.equal((await shown(page)).error, null, file);
      assert.equal(await page.evaluate((m) => kelvaneTest.restart(m), movie), true);
      for (const [i, count] of movieRuns(movie).entries()) {
        await page.evaluate((n) => kelvaneTest.step(n), count);
        assert.ok((await canvasPixels(page)).equals(pictures.get(lineEnds[i])),
          `${path.basename(file)}: the picture after frame ${lineEnds[i]} differs from the replay's`);
      }
      assert.equal((await shown(page)).runTime, goal, file);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a .tmx or .json with zlib or gzip layer data gives the same stage as the .tmj', async () => {
    const page = await open(site.url + '?test');
    await waitFrames(page, 1);
    for (const name of ['zlib.tmx', 'gzip.tmx', 'gzip.json']) {
      await openStage(page, name);
      assert.deepEqual(await shown(page), { name, error: null, runTime: '', canvasHidden: false, errorBoxHidden: true });
      await playsLikeTheTmj(page, name);
    }
    // The name a .tmx gives its stage names it on the page, as on the desktop.
    await openStage(page, 'named.tmx');
    await page.waitForFunction(() => document.title === 'Kelvane - Pit & Goal', { timeout: 5000, polling: 20 })
      .catch(async () => assert.fail(`named.tmx is titled "${await page.title()}"`));
    await playsLikeTheTmj(page, 'named.tmx');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a file that cannot be played is named with its problem and the stage that ran goes on', async () => {
    const page = await open(site.url);
    await waitFrames(page, 1);
    await openStage(page, 'mine.tmj');
    for (const [name, , problem] of bad) {
      await dropStage(page, name);
      const s = await shown(page);
      const prefix = `cannot play the stage ${name}: `;
      assert.ok(s.error?.startsWith(prefix), `${name}: "${s.error}"`);
      assert.match(s.error.slice(prefix.length), problem, name);
      assert.equal(s.name, 'mine.tmj', name);
      assert.ok(!s.canvasHidden && s.errorBoxHidden, name);
      const frames = await page.evaluate(() => Kelvane.page.stats.frames);
      assert.ok(await waitPicture(page, stageStill, 5000), `${name}: mine.tmj is no longer played`);
      // The still picture may be there before the next frame has run: wait for that frame.
      await waitFrames(page, frames + 1, 5000).catch(() => assert.fail(`${name}: no frame ran since`));
    }
    // A good file again clears the error; the button goes back to the game's own stage.
    await dropStage(page, 'zlib.tmx');
    assert.deepEqual(await shown(page), { name: 'zlib.tmx', error: null, runTime: '', canvasHidden: false, errorBoxHidden: true });
    await page.evaluate(() => document.getElementById('stage-back').click());
    assert.ok(await waitPicture(page, still, 5000), "the game's own stage did not come back");
    assert.equal((await shown(page)).name, '');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // A share link's fragment, made here with node's zlib: raw deflate, base64url without padding.
  const link = (text) => '#stage=' + deflateRawSync(Buffer.from(text)).toString('base64url');
  const linkStageOpened = (page, n = 1) =>
    page.waitForFunction((k) => Kelvane.page.stats.stagesOpened >= k, { timeout: 15000, polling: 20 }, n);

  test('a share link plays its stage at once, as kelvane-replay --stage plays the .tmj', async () => {
    for (const name of ['mine.tmj', 'gzip.json']) {
      const page = await open(site.url + '?test' + link(files[name]));
      await linkStageOpened(page);
      assert.deepEqual(await shown(page), { name: 'the stage in the link', error: null, runTime: '', canvasHidden: false, errorBoxHidden: true }, name);
      assert.ok(await waitPicture(page, stageStill, 15000), `${name}: the hero never stood at the start of the link's stage`);
      await playsLikeTheTmj(page, name);
      assert.deepEqual(page.errors, [], name);
      await page.close();
    }
  });

  test('Share puts the link of the Tiled map played in the address, and it plays the same stage', async () => {
    const page = await open(site.url + '?test');
    await waitFrames(page, 1);
    const linkOf = async (name) => {
      await openStage(page, name);
      assert.equal(await page.evaluate(() => document.getElementById('stage-link').hidden), false, name);
      await page.evaluate(() => document.getElementById('stage-link').click());
      await page.waitForFunction(() => document.getElementById('link-status').textContent !== '', { timeout: 5000, polling: 20 });
      return page.evaluate(() => location.hash);
    };
    // A .tmj goes in the link as it is: node's zlib gives back its bytes.
    const mine = await linkOf('mine.tmj');
    assert.ok(inflateRawSync(Buffer.from(mine.replace(/^#stage=/, ''), 'base64url')).equals(Buffer.from(files['mine.tmj'])));
    // A .tmx goes as the JSON the page made of it, which plays as the .tmj does.
    const tmx = await linkOf('zlib.tmx');
    assert.match(tmx, /^#stage=[A-Za-z0-9_-]+$/);
    await page.close();
    const linked = await open(site.url + '?test' + tmx);
    await linkStageOpened(linked);
    await playsLikeTheTmj(linked, 'the link of zlib.tmx');
    assert.deepEqual([...page.errors, ...linked.errors], []);
    await linked.close();
  });

  test("a damaged share link says so on the page, the game's own stage runs, and a good link then plays", async () => {
    const packed = deflateRawSync(Buffer.from(files['mine.tmj']));
    for (const [what, fragment, said] of [
      ['not base64url', '#stage=ab$cd', /^cannot play the stage link\.tmj: the link is damaged: its text is not base64url$/],
      ['cut short', '#stage=' + packed.subarray(0, packed.length >> 1).toString('base64url'), /^cannot play the stage link\.tmj: the link is damaged: its stage cannot be unpacked/],
      ['not deflate', '#stage=' + Buffer.from([0xff, 0xff, 0xff, 0xff]).toString('base64url'), /the link is damaged: its stage cannot be unpacked/],
      ['no stage', link('{"type": "map", "width": 3'), /^cannot play the stage link\.tmj: not a JSON file/],
    ]) {
      const page = await open(site.url + '?test' + fragment);
      await linkStageOpened(page);
      const s = await shown(page);
      assert.match(s.error ?? '', said, what);
      assert.deepEqual([s.name, s.canvasHidden, s.errorBoxHidden], ['', false, true], what);
      assert.ok(await waitPicture(page, still, 5000), `${what}: the game's own stage does not run`);
      if (what === 'no stage') {
        // A good link put in the address plays, and clears the message.
        await page.evaluate((f) => { location.hash = f; }, link(files['mine.tmj']));
        await linkStageOpened(page, 2);
        assert.deepEqual(await shown(page), { name: 'the stage in the link', error: null, runTime: '', canvasHidden: false, errorBoxHidden: true });
        assert.ok(await waitPicture(page, stageStill, 5000), 'the good link does not play its stage');
      }
      assert.deepEqual(page.errors, [], what);
      await page.close();
    }
  });
});

describe('the stage menu', () => {
  const CRAWLWAY = path.join(ROOT, 'assets/stages/crawlway.tmj');
  let crawlwayStill;
  before(async () => {
    crawlwayStill = await stillHashes(REPLAY, WEB_DIR, ['--stage', CRAWLWAY]);
  });
  // Frames shown so far, and the picture.
  const frames = (page) => page.evaluate(() => Kelvane.page.stats.frames);
  // Waits for the menu to take what was asked; no frame of the game runs meanwhile.
  async function stillWhileOpen(page, count) {
    await refreshes(page, 2);
    const before = [await frames(page), await canvasPixels(page)];
    await refreshes(page, count);
    assert.equal(await frames(page), before[0], 'a frame ran while the menu was open');
    assert.ok((await canvasPixels(page)).equals(before[1]), 'the picture changed while the menu was open');
    return before[1];
  }
  const chooseCrawlway = async (page) => {
    await page.evaluate(() => document.getElementById('stages').click());
    await stillWhileOpen(page, 2);
    await page.keyboard.press('ArrowDown'); // the game's own stage, then ours by their files' names: Crawlway
    await page.keyboard.press('Enter');
  };

  test('Stages or Escape opens it over the stopped game; the arrows choose, Enter plays a stage we ship, named in the title, and its share link plays it too', async () => {
    const page = await open(site.url);
    assert.ok(await waitPicture(page, still, 15000), "the game's own stage never showed");
    await page.keyboard.press('Escape');
    const menu = await stillWhileOpen(page, 20);
    assert.ok(!still.has(hash(menu)), 'Escape showed no menu');
    await page.keyboard.press('ArrowDown');
    const moved = await stillWhileOpen(page, 5);
    assert.ok(!moved.equals(menu), 'the arrow did not move the choice');
    await page.keyboard.press('ArrowUp');
    assert.ok((await stillWhileOpen(page, 2)).equals(menu), 'back up, the menu is not as it opened');
    await page.keyboard.press('Escape');
    const closedAt = await frames(page);
    await waitFrames(page, closedAt + 10, 5000);
    assert.equal(await page.title(), 'Kelvane');

    await chooseCrawlway(page);
    assert.ok(await waitPicture(page, crawlwayStill, 15000), 'Crawlway never showed as kelvane-replay --stage shows it');
    assert.equal(await page.title(), 'Kelvane - Crawlway');
    await page.evaluate(() => document.getElementById('stage-link').click());
    await page.waitForFunction(() => document.getElementById('link-status').textContent !== '', { timeout: 5000, polling: 20 });
    const link = await page.evaluate(() => location.hash);
    assert.match(link, /^#stage=[A-Za-z0-9_-]+$/);
    const linked = await open(site.url + link);
    assert.ok(await waitPicture(linked, crawlwayStill, 15000), "Crawlway's link never showed Crawlway");
    assert.equal(await linked.title(), 'Kelvane - Crawlway');
    assert.deepEqual([...page.errors, ...linked.errors], []);
    await Promise.all([page.close(), linked.close()]);
  });

  test("the menu's hint names the jump key that plays there, moved in the Keys dialog, else Enter", async () => {
    const page = await open(site.url + '?test');
    await waitFrames(page, 2);
    const hint = () => page.evaluate(() => kelvaneTest.menuHint());
    const moveJump = async (code) => {
      await page.evaluate(() => document.getElementById('keys-open').click());
      await page.evaluate(() => document.getElementById('key-jump').click());
      await page.keyboard.press(code);
      await page.evaluate(() => document.getElementById('keys-close').click());
    };
    const cases = [
      [null, 'Arrows choose, Z plays, Esc closes'],
      ['Space', 'Arrows choose, Space plays, Esc closes'],
      ['ArrowUp', 'Arrows choose, Enter plays, Esc closes'], // the up arrow moves the choice
      ['PageDown', 'PageDown plays, Esc closes'], // too long for the whole line
    ];
    for (const [code, expected] of cases) {
      if (code) await moveJump(code);
      await page.keyboard.press('Escape');
      await stillWhileOpen(page, 2);
      assert.equal(await hint(), expected, `jump on ${code}`);
      await page.keyboard.press('Escape');
      await waitFrames(page, (await frames(page)) + 2, 5000);
    }
    // The key the hint names plays: Space chooses the game's own stage, which starts again.
    await moveJump('Space');
    await page.keyboard.press('Escape');
    await stillWhileOpen(page, 2);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !kelvaneTest.menuOpen(), { timeout: 5000, polling: 20 });
    await page.evaluate(() => localStorage.removeItem('kelvane-keys'));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a best time is kept in local storage for the next visit, and a damaged one is set aside', async () => {
    const movie = readFileSync(path.join(ROOT, 'assets/stages/crawlway.movie'), 'utf8');
    const length = movieRuns(movie).reduce((a, b) => a + b, 0);
    const page = await open(site.url + '?test');
    await waitFrames(page, 1);
    await page.evaluate(() => localStorage.setItem('kelvane-best-times', 'nonsense'));
    await chooseCrawlway(page);
    assert.ok(await waitPicture(page, crawlwayStill, 15000), 'Crawlway never showed');
    const run = async (p) => {
      assert.equal(await p.evaluate((m) => kelvaneTest.restart(m), movie), true);
      await p.evaluate((n) => kelvaneTest.step(n), length);
      return p.evaluate(() => document.getElementById('run-time').textContent);
    };
    assert.equal(await run(page), 'goal in 648 frames (10.80 s), gems 3 of 3, best 648 frames (10.80 s)');
    const stored = await page.evaluate(() => [localStorage.getItem('kelvane-best-times'), localStorage.getItem('kelvane-best-times-damaged')]);
    assert.equal(stored[1], 'nonsense', 'the damaged text was not set aside');
    const line = /^([0-9a-f]{16}) 648 Crawlway$/m.exec(stored[0]);
    assert.ok(line, `no best time of Crawlway kept: ${stored[0]}`);
    await page.close();

    // The next visit reads them: a best of 600 frames kept beats the run's 648.
    const next = await open(site.url + '?test');
    await waitFrames(next, 1);
    await next.evaluate((key) => localStorage.setItem('kelvane-best-times', `kelvane best times 1\n${key} 600 Crawlway\n`), line[1]);
    await chooseCrawlway(next);
    assert.ok(await waitPicture(next, crawlwayStill, 15000), 'Crawlway never showed');
    assert.equal(await run(next), 'goal in 648 frames (10.80 s), gems 3 of 3, best 600 frames (10.00 s)');
    assert.deepEqual([...page.errors, ...next.errors], []);
    await next.close();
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
      assert.equal(await page.evaluate(() => Kelvane.page.stats.frames), 0, c.folder);
      assert.deepEqual(page.errors, [], c.folder);
      await page.close();
    }
  });
});

describe('the page opened from the disk, and code that cannot be loaded', () => {
  test('opened as a file, the page plays from what kelvane-pack.js carries', async () => {
    const page = await open(pathToFileURL(path.join(WEB_DIR, 'index.html')).href);
    await page.waitForFunction(() => Kelvane.page.stats.frames > 0 || !document.getElementById('error').hidden,
      { timeout: 15000, polling: 50 });
    const said = await page.evaluate(() => (document.getElementById('error').hidden ? null : document.getElementById('error-text').textContent));
    assert.equal(said, null);
    assert.ok(await waitPicture(page, still, 15000), 'the standing hero never matched the replay');
    // Share from here says that its link opens this computer's copy only.
    await page.evaluate(() => document.getElementById('edit').click());
    await page.evaluate(() => document.getElementById('stage-link').click());
    await page.waitForFunction(() => document.getElementById('link-status').textContent !== '', { timeout: 5000, polling: 20 });
    assert.match(await page.evaluate(() => document.getElementById('link-status').textContent), /works on this computer only/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // Folders made from the web folder by `change`, served; each opened by `look(page, name)`.
  async function variants(cases, look) {
    const dir = scratchDir('code');
    let codeSite;
    try {
      for (const [name, change] of cases) {
        cpSync(WEB_DIR, path.join(dir, name), { recursive: true });
        change(path.join(dir, name));
      }
      codeSite = await serve(dir);
      for (const [name] of cases) {
        const page = await open(`${codeSite.url}${encodeURIComponent(name)}/`);
        await look(page, name, path.join(dir, name));
        await page.close();
      }
    } finally {
      codeSite?.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  }
  // A pack as pack.mjs writes it, with these entries (name to deflated base64 text).
  const pack = (entries) => `Kelvane.loader.pack({\n${Object.entries(entries).map(([name, text]) => `"${name}": "${text}",\n`).join('')}});\n`;
  const writePack = (entries) => (d) => writeFileSync(path.join(d, 'kelvane-pack.js'), pack(entries));
  const deflated = (text) => deflateRawSync(Buffer.from(text)).toString('base64');
  const remove = (...names) => (d) => { for (const name of names) rmSync(path.join(d, name)); };

  test("kelvane.js or the pack, or the code the pack carries, that cannot be loaded is named in the page's box", async () => {
    const code = /^"kelvane\.wasm": "([^"]*)"/m.exec(readFileSync(path.join(WEB_DIR, 'kelvane-pack.js'), 'utf8'))[1];
    const unpacked = "kelvane-pack.js: cannot load the game (its kelvane.wasm cannot be unpacked: ";
    // What the page says served, and from the disk (where it loads the pack as a script) if it differs.
    const cases = [
      ['kelvane.js', remove('kelvane.js'), 'kelvane.js: cannot load the game'],
      ['no pack', remove('kelvane-pack.js'), 'kelvane-pack.js: cannot load the game (the server answered 404 Not Found)',
        'kelvane-pack.js: cannot load the game)'],
      ['no code in the pack', writePack({ 'vantor.bmp': deflated('BM') }), 'kelvane-pack.js: cannot load the game (it does not carry kelvane.wasm)'],
      ['not base64', writePack({ 'kelvane.wasm': code.slice(0, 4000) + '*' + code.slice(4000) }), unpacked],
      ['not deflated', writePack({ 'kelvane.wasm': Buffer.from('\0asm, not deflated').toString('base64') }), unpacked],
      ['cut short', writePack({ 'kelvane.wasm': code.slice(0, (code.length >> 1) & ~3) }), unpacked],
      ['not code', writePack({ 'kelvane.wasm': deflated('not WebAssembly') }), 'kelvane-pack.js: cannot load the game (its kelvane.wasm: CompileError'],
    ];
    const says = new Map(cases.map(([name, , served, disk = served]) => [name, { served, disk }]));
    await variants(cases, async (served, name, folder) => {
      for (const page of [served, await open(pathToFileURL(path.join(folder, 'index.html')).href)]) {
        const fromDisk = page !== served;
        await page.waitForSelector('#error:not([hidden])', { timeout: 15000 });
        const text = await page.evaluate(() => document.getElementById('error-text').textContent);
        if (fromDisk) {
          assert.ok(text.startsWith('This page cannot load the game from the disk'), `${name}, from the disk: "${text}"`);
          assert.ok(text.includes(`(${says.get(name).disk}`), `${name}, from the disk: "${text}"`);
        } else {
          assert.ok(text.startsWith(says.get(name).served), `${name}: "${text}"`);
        }
        assert.equal(await page.evaluate(() => Kelvane.page.stats.frames), 0, name);
        assert.deepEqual(page.errors, [], name);
        if (fromDisk) await page.close();
      }
    });
  });

  test('a served page plays where the pack comes in small pieces, as another type, and never loads it as a script', async () => {
    // Through a server that passes the folder on, the pack as another type and a few hundred
    // bytes at a time (so that the code's entry and its groups of four letters are cut apart).
    const pieces = createServer(async (request, response) => {
      const answer = await fetch(new URL(request.url, site.url));
      const headers = Object.fromEntries(answer.headers);
      const body = Buffer.from(await answer.arrayBuffer());
      if (!request.url.endsWith('/kelvane-pack.js')) {
        response.writeHead(answer.status, headers);
        response.end(body);
        return;
      }
      delete headers['content-length'];
      response.writeHead(answer.status, { ...headers, 'content-type': 'application/octet-stream' });
      for (let at = 0, size = 57; at < body.length; at += size, size = size * 3 % 1021 + 1) {
        response.write(body.subarray(at, at + size));
        if (at < 2000 || at % 7 === 0) await sleep(1);
      }
      response.end();
    });
    await new Promise((resolve) => pieces.listen(0, '127.0.0.1', resolve));
    try {
      const page = await open(`http://127.0.0.1:${pieces.address().port}/`);
      assert.ok(await waitPicture(page, still, 15000), 'the standing hero never matched the replay');
      assert.ok(!(await page.evaluate(() => [...document.scripts].some((s) => s.src.endsWith('/kelvane-pack.js')))), 'the pack was loaded as a script');
      assert.deepEqual(page.errors, []);
      await page.close();
    } finally {
      pieces.close();
    }
  });
});

describe('the web release package', { skip: !process.env.KELVANE_WEB_ZIP && 'KELVANE_WEB_ZIP is not set' }, () => {
  test('unpacks into one folder that any static server can serve, and plays, opened from the disk too', async () => {
    const zip = process.env.KELVANE_WEB_ZIP;
    const name = path.basename(zip, '.zip');
    const dir = scratchDir('package');
    let pkgSite;
    try {
      execFileSync('unzip', ['-q', zip, '-d', dir]);
      assert.deepEqual(readdirSync(dir), [name]);
      const folder = path.join(dir, name);
      const files = readdirSync(folder).sort();
      const expected = [...PAGE_FILES, 'stages.js', 'kelvane.js', 'kelvane-pack.js', ...DATA_FILES, 'README.txt', 'LICENSE.txt'];
      assert.deepEqual(files, expected.sort());
      const readme = readFileSync(path.join(folder, 'README.txt'), 'utf8');
      for (const f of files) assert.match(readme, new RegExp(`^${f.replace('.', '\\.')}\\s`, 'm'), `README.txt on ${f}`);
      // The package's own data files make the reference pictures.
      const packageStill = await stillHashes(REPLAY, folder);
      pkgSite = await serve(folder);
      for (const url of [pkgSite.url, pathToFileURL(path.join(folder, 'index.html')).href]) {
        const page = await open(url);
        assert.ok(await waitPicture(page, packageStill, 15000), `${url}: the package's page never showed the still picture`);
        await page.close();
      }
    } finally {
      pkgSite?.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
