// Shared by the browser tests: the web folder served on 127.0.0.1, headless Chromium, the
// canvas read back, and kelvane-replay's snapshots as the reference pictures.
import { execFile, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { launch } from './cdp.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const ROOT = path.resolve(HERE, '../..');
// The game's data files in the order start-up reads them, with their kind (sheet or stage):
// assets/data-files.txt, whose lines are NAME KIND SOURCE SIZE ('#' starts a comment line).
export const DATA_FILE_KINDS = readFileSync(path.join(ROOT, 'assets/data-files.txt'), 'utf8')
  .split('\n')
  .filter((line) => line.trim() !== '' && !line.startsWith('#'))
  .map((line) => {
    const [name, kind] = line.trim().split(/\s+/);
    return { name, kind };
  });
export const DATA_FILES = DATA_FILE_KINDS.map((f) => f.name);
if (DATA_FILES.length === 0) throw new Error('assets/data-files.txt names no data file');
// The page's own files (src/platform/web/page-files.txt): index.html and its scripts.
export const PAGE_FILES = readFileSync(path.join(ROOT, 'src/platform/web/page-files.txt'), 'utf8')
  .split('\n')
  .filter((line) => line.trim() !== '' && !line.startsWith('#'))
  .map((line) => line.trim());
export const WIDTH = 256;
export const HEIGHT = 224;

// What the tests are given: the web folder and the native build's kelvane-replay.
export function given(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (ctest sets it: see tests/web/CMakeLists.txt)`);
  return value;
}

export function scratchDir(what) {
  return mkdtempSync(path.join(tmpdir(), `kelvane-web-${what}-`));
}

// Serves DIR with src/platform/web/serve.mjs on 127.0.0.1 and a free port; stop() ends the
// server by its process id.
export async function serve(dir) {
  const child = spawn(process.execPath, [path.join(ROOT, 'src/platform/web/serve.mjs'), dir, '0'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const firstLine = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once('line', resolve);
    child.once('exit', (code) => reject(new Error(`the server ended with status ${code}`)));
  });
  const stop = () => {
    if (child.exitCode === null && child.signalCode === null) process.kill(child.pid);
  };
  process.once('exit', stop); // not left behind should the tests end early
  if (!/^http:\/\/127\.0\.0\.1:\d+\/$/.test(firstLine)) {
    stop();
    throw new Error(`the server said: ${firstLine}`);
  }
  return { url: firstLine, stop };
}

// Debian's Chromium, headless (cdp.mjs drives it), with a profile of its own (and any further
// switches). --no-sandbox only because the tests run as root, where Chromium's sandbox cannot
// start. Pages in the background are not slowed down, scroll bars take no room and nothing is
// heard.
export async function launchBrowser(extraArgs = []) {
  const profile = scratchDir('profile');
  const browser = await launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    userDataDir: profile,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-background-timer-throttling',
      '--disable-backgrounding-occluded-windows', '--disable-renderer-backgrounding', '--hide-scrollbars',
      '--mute-audio', ...extraArgs,
    ],
  });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
    },
  };
}

// The canvas's pixels as the page shows them: RGBA, top-down rows.
export async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('game');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(binary);
  });
  return Buffer.from(base64, 'base64');
}

export const hash = (pixels) => createHash('md5').update(pixels).digest('hex');

// A 256 x 224 24-bit bottom-up BMP (kelvane-replay's snapshots) as RGBA, top-down rows.
export function bmpPixels(file) {
  const b = readFileSync(file);
  const offset = b.readUInt32LE(10);
  const [w, h, bits] = [b.readInt32LE(18), b.readInt32LE(22), b.readUInt16LE(28)];
  if (w !== WIDTH || h !== HEIGHT || bits !== 24) throw new Error(`${file} is ${w} x ${h} at ${bits} bits`);
  const out = Buffer.alloc(w * h * 4);
  for (let y = 0; y < h; ++y) {
    const row = offset + (h - 1 - y) * w * 3;
    for (let x = 0; x < w; ++x) {
      const i = row + x * 3;
      const o = (y * w + x) * 4;
      out[o] = b[i + 2];
      out[o + 1] = b[i + 1];
      out[o + 2] = b[i];
      out[o + 3] = 255;
    }
  }
  return out;
}

// At most one kelvane-replay a processor at a time: the tests start many.
const replaySlots = { free: Math.max(1, availableParallelism()), waiting: [] };
async function inReplaySlot(run) {
  if (replaySlots.free > 0) --replaySlots.free;
  else await new Promise((resolve) => replaySlots.waiting.push(resolve));
  try {
    return await run();
  } finally {
    const next = replaySlots.waiting.shift();
    if (next) next();
    else ++replaySlots.free;
  }
}

// kelvane-replay's pictures after the given frames of MOVIE (movie text), from the data files
// in DATADIR, with any further arguments (--stage FILE): a Map from frame number to RGBA pixels.
export async function replayPictures(replay, dataDir, movie, frames, extraArgs = []) {
  const dir = scratchDir('snap');
  try {
    const args = ['--assets', dataDir + path.sep, ...extraArgs];
    for (const n of frames) args.push('--snapshot', `${n}:${path.join(dir, `${n}.bmp`)}`);
    await inReplaySlot(() => {
      const run = promisify(execFile)(replay, [...args, '-']);
      run.child.stdin.end(movie);
      return run;
    });
    return new Map(frames.map((n) => [n, bmpPixels(path.join(dir, `${n}.bmp`))]));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Hashes of the pictures of the hero standing still: one whole cycle of his breath (the standing
// animation repeats every 191 frames), after he has landed.
export async function stillHashes(replay, dataDir, extraArgs = []) {
  const frames = Array.from({ length: 196 }, (_, i) => 150 + i);
  return new Set([...(await replayPictures(replay, dataDir, '.*600\n', frames, extraArgs)).values()].map(hash));
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until the canvas shows one of the pictures whose hashes are keys of `wanted` (a Set or a
// Map); returns the hash, or null after `ms` milliseconds.
export async function waitPicture(page, wanted, ms) {
  const end = Date.now() + ms;
  do {
    const h = hash(await canvasPixels(page));
    if (wanted.has(h)) return h;
    await sleep(50);
  } while (Date.now() < end);
  return null;
}

// Waits until the page has presented at least `frames` frames.
export async function waitFrames(page, frames, ms = 20000) {
  await page.waitForFunction((n) => Kelvane.page.stats.frames >= n, { timeout: ms, polling: 50 }, frames);
}

// Waits until the browser has refreshed the page `count` times (its animation frames): time for
// anything a key press or a frame would change to show.
export async function refreshes(page, count) {
  await page.evaluate(
    (n) => new Promise((resolve) => {
      const next = () => (--n <= 0 ? resolve(true) : requestAnimationFrame(next));
      requestAnimationFrame(next);
    }),
    count,
  );
}

// Opens the stage file at `file` as the player does, through the file picker, and waits until the
// page has dealt with it (played it, edited it, or said why not).
export async function openStageFile(page, file) {
  const opened = await page.evaluate(() => Kelvane.page.stats.stagesOpened);
  await page.setInputFiles('#stage-file', [file]);
  await page.waitForFunction((n) => Kelvane.page.stats.stagesOpened > n, { timeout: 10000, polling: 20 }, opened);
}

// The same, by dropping the file on the page.
export async function dropStageFile(page, file) {
  const opened = await page.evaluate(() => Kelvane.page.stats.stagesOpened);
  await page.evaluate((fileName, base64) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], fileName));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, path.basename(file), readFileSync(file).toString('base64'));
  await page.waitForFunction((n) => Kelvane.page.stats.stagesOpened > n, { timeout: 10000, polling: 20 }, opened);
}
