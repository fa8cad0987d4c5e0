// The web build's figures, measured in headless Chromium (not a test: bench/README.md has the
// numbers):  node bench/web/figures.mjs [WEB_DIR] [SECONDS]
// WEB_DIR defaults to build-web/bin, SECONDS (how long frames are counted) to 10. Prints:
//   - the transfer size of every file of the page, raw and gzipped (gzip -9), and the total;
//   - the time to the first frame, from the start of navigation, median of 5 fresh loads;
//   - the files a served page asked for in those loads, and their total, raw and gzipped (the
//     pack's copies of the data files are for a page opened from the disk);
//   - frames presented per second over SECONDS, and the display refreshes the browser gave.
// CHROMIUM_ARGS adds switches to the browser's command line, e.g. '--disable-frame-rate-limit
// --disable-gpu-vsync' for refreshes as fast as the browser can make them.
// Uses the browser tests' drivers (tests/web/lib.mjs and cdp.mjs): Node.js and Chromium, nothing more.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { ROOT, launchBrowser, serve, sleep, waitFrames } from '../../tests/web/lib.mjs';

const dir = path.resolve(process.argv[2] || path.join(ROOT, 'build-web/bin'));
const seconds = Number(process.argv[3] || 10);

const sizes = new Map(); // file name to [bytes, gzipped]
console.log('file               bytes    gzipped');
for (const name of readdirSync(dir).sort()) {
  const bytes = readFileSync(path.join(dir, name));
  sizes.set(name, [bytes.length, gzipSync(bytes, { level: 9 }).length]);
  console.log(`${name.padEnd(16)} ${String(bytes.length).padStart(7)} ${String(sizes.get(name)[1]).padStart(10)}`);
}
function total(what, names) {
  const [raw, gzipped] = names.reduce(([r, g], name) => [r + sizes.get(name)[0], g + sizes.get(name)[1]], [0, 0]);
  console.log(`${what.padEnd(16)} ${String(raw).padStart(7)} ${String(gzipped).padStart(10)}  (${(gzipped / 1024).toFixed(1)} KiB gzipped)`);
}
total('total', [...sizes.keys()]);

const site = await serve(dir);
const chromium = await launchBrowser(process.env.CHROMIUM_ARGS ? process.env.CHROMIUM_ARGS.split(' ') : []);
try {
  const firsts = [];
  const asked = new Set();
  for (let i = 0; i < 5; ++i) {
    const page = await chromium.browser.newPage();
    page.on('request', (url) => asked.add(decodeURIComponent(new URL(url).pathname.slice(1)) || 'index.html'));
    await page.goto(site.url + `?run=${i}`);
    await waitFrames(page, 1);
    firsts.push(await page.evaluate(() => Kelvane.page.stats.firstFrameMs));
    await page.close();
  }
  firsts.sort((a, b) => a - b);
  console.log(`time to first frame: median ${firsts[2].toFixed(0)} ms (all: ${firsts.map((t) => t.toFixed(0)).join(', ')} ms)`);
  const fetched = [...sizes.keys()].filter((name) => asked.has(name));
  console.log(`a served page asks for ${fetched.join(', ')}; never for ${[...sizes.keys()].filter((name) => !asked.has(name)).join(', ') || '-'}`);
  total('served page', fetched);

  const page = await chromium.browser.newPage();
  await page.goto(site.url);
  await waitFrames(page, 60);
  const result = await page.evaluate(async (ms) => {
    let refreshes = 0;
    let counting = true;
    const count = () => { if (counting) { ++refreshes; requestAnimationFrame(count); } };
    requestAnimationFrame(count);
    const f0 = Kelvane.page.stats.frames;
    const t0 = performance.now();
    await new Promise((resolve) => setTimeout(resolve, ms));
    counting = false;
    const t1 = performance.now();
    return { frames: Kelvane.page.stats.frames - f0, refreshes, seconds: (t1 - t0) / 1000 };
  }, seconds * 1000);
  console.log(`frames per second over ${result.seconds.toFixed(2)} s: ${(result.frames / result.seconds).toFixed(2)} ` +
              `(${result.frames} frames; ${(result.refreshes / result.seconds).toFixed(2)} refreshes a second)`);
  await page.close();
  await sleep(0);
} finally {
  site.stop();
  await chromium.close();
}
