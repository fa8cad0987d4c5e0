// Shared by the browser tests: the web folder served on 127.0.0.1, headless Chromium, the
// canvas read back, and kelvane-replay's snapshots as the reference pictures.
import { spawn, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { launch } from './cdp.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const ROOT = path.resolve(HERE, '../..');
export const DATA_FILES = ['vantor.bmp', 'buster.bmp', 'zorvel.bmp', 'zorvel002.dat'];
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

// kelvane-replay's pictures after the given frames of MOVIE (movie text), from the data files
// in DATADIR: a Map from frame number to RGBA pixels.
export function replayPictures(replay, dataDir, movie, frames) {
  const dir = scratchDir('snap');
  try {
    const args = ['--assets', dataDir + path.sep];
    for (const n of frames) args.push('--snapshot', `${n}:${path.join(dir, `${n}.bmp`)}`);
    execFileSync(replay, [...args, '-'], { input: movie, stdio: ['pipe', 'ignore', 'inherit'] });
    return new Map(frames.map((n) => [n, bmpPixels(path.join(dir, `${n}.bmp`))]));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Hashes of the pictures of the hero standing still: one whole cycle of his breath (the standing
// animation repeats every 191 frames), after he has landed.
export function stillHashes(replay, dataDir) {
  const frames = Array.from({ length: 196 }, (_, i) => 150 + i);
  return new Set([...replayPictures(replay, dataDir, '.*600\n', frames).values()].map(hash));
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until the canvas shows one of the pictures whose hashes are keys of `wanted` (a Set or a
// Map); returns the hash, or null after `ms` milliseconds.
export async function waitPicture(page, wanted, ms) {
  const end = Date.now() + ms;
  do {
    const h = hash(await canvasPixels(page));
    if (wanted.has(h)) return h;
    await sleep(100);
  } while (Date.now() < end);
  return null;
}

// Waits until the page has presented at least `frames` frames.
export async function waitFrames(page, frames, ms = 20000) {
  await page.waitForFunction((n) => KelvanePage.stats.frames >= n, { timeout: ms, polling: 50 }, frames);
}
