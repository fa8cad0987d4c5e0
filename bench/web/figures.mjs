// The web build's figures, measured in headless Chromium (not a test: bench/README.md has the
// numbers):  node bench/web/figures.mjs [WEB_DIR] [SECONDS]
// WEB_DIR defaults to build-web/bin, SECONDS (how long frames are counted) to 10. Prints:
//   - the transfer size of every file of the page, raw and gzipped (gzip -9), and the total;
//   - the time to the first frame, from the start of navigation, median of 5 fresh loads;
//   - the files a served page asked for in those loads, and their total, raw and gzipped (the
//     pack's copies of the data files are for a page opened from the disk);
//   - frames presented per second over SECONDS, and the display refreshes the browser gave.
// CHROMIUM_ARGS adds switches to the browser's command line, e.g. '--disable-frame-rate-limit
// --disable-gpu-vsync' for refreshes as fast as the browser can make them. LATENCY_MS=N has the
// browser answer every request N ms late, as a distant server would (the loads above, and those of
// TIMELINE). TIMELINE=1 then loads the page 5 times more with the browser's tracing on (which
// slows it down) and prints the load nearest the median as a timeline: when each file was asked for
// and came, and what the page's main thread did, task by task, until the first frame.
// COMPARE=OTHER_DIR (ROUNDS=N, default 4) then loads WEB_DIR and OTHER_DIR in turn, 5 fresh loads of
// each a round, the first of the two changing every round (after one load of each that the figures
// leave out), and prints each round's medians and, over all rounds, each folder's median, quartiles
// and range: two builds compared in the same spell of a busy machine.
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
const latency = Number(process.env.LATENCY_MS || 0);
async function newPage() {
  const page = await chromium.browser.newPage();
  if (latency) {
    await page.send('Network.emulateNetworkConditions', { offline: false, latency, downloadThroughput: -1, uploadThroughput: -1 });
  }
  return page;
}

// The time to the first frame of a fresh load of `url`.
async function firstFrame(url) {
  const page = await newPage();
  await page.goto(url);
  await waitFrames(page, 1);
  const first = await page.evaluate(() => Kelvane.page.stats.firstFrameMs);
  await page.close();
  return first;
}

async function compare(other, rounds) {
  const otherSite = await serve(other);
  try {
    const folders = [{ dir, url: site.url, firsts: [] }, { dir: other, url: otherSite.url, firsts: [] }];
    for (const f of folders) await firstFrame(f.url + '?unmeasured');
    const sorted = (times) => [...times].sort((a, b) => a - b);
    const at = (times, q) => sorted(times)[Math.floor(q * (times.length - 1) + 0.5)].toFixed(0);
    for (let r = 0; r < rounds; ++r) {
      for (const f of r % 2 ? [...folders].reverse() : folders) {
        f.round = [];
        for (let i = 0; i < 5; ++i) f.round.push(await firstFrame(f.url + `?round=${r}-${i}`));
        f.firsts.push(...f.round);
      }
      console.log(`round ${r + 1}: ${folders.map((f) => `${at(f.round, 0.5)} ms (${at(f.round, 0)} to ${at(f.round, 1)})`).join('  against  ')}`);
    }
    for (const f of folders) {
      console.log(`${f.dir}: median ${at(f.firsts, 0.5)} ms over ${f.firsts.length} loads (quartiles ${at(f.firsts, 0.25)} and ` +
                  `${at(f.firsts, 0.75)} ms, ${at(f.firsts, 0)} to ${at(f.firsts, 1)} ms)`);
    }
  } finally {
    otherSite.stop();
  }
}

// Five loads traced; the one nearest the median printed: the files (asked for, come, from the start
// of navigation) and the main thread's tasks of 1 ms or more (from their start, how long, and what
// they held most: scripts run, the HTML parsed, style and layout, promise jobs, the code compiled
// as it came, functions of the code compiled on their first call, animation frames).
async function timeline() {
  const CATEGORIES = 'devtools.timeline,v8.execute,loading,toplevel,v8.wasm,blink.user_timing';
  const loads = [];
  for (let i = 0; i < 5; ++i) {
    const page = await newPage();
    const events = [];
    page.protocol.on('Tracing.dataCollected', ({ value }) => events.push(...value));
    const complete = new Promise((resolve) => page.protocol.once('Tracing.tracingComplete', resolve));
    await page.send('Tracing.start', { categories: CATEGORIES, transferMode: 'ReportEvents' });
    await page.goto(site.url + `?traced=${i}`);
    await waitFrames(page, 1);
    const [first, files, html] = await page.evaluate(() => [Kelvane.page.stats.firstFrameMs,
      performance.getEntriesByType('resource').map((r) => [r.name.replace(/^.*\//, ''), r.startTime, r.responseEnd]),
      performance.getEntriesByType('navigation')[0].responseEnd]);
    await page.send('Tracing.end');
    await complete;
    await page.close();
    loads.push({ first, files, html, events });
  }
  loads.sort((a, b) => a.first - b.first);
  const { first, files, html, events } = loads[2];
  console.log(`timeline of a traced load (first frames traced: ${loads.map((l) => l.first.toFixed(0)).join(', ')} ms), ms from the start of navigation:`);
  console.log(`  ${html.toFixed(0).padStart(4)}         index.html has come`);
  for (const [name, asked, came] of files) console.log(`  ${asked.toFixed(0).padStart(4)} to ${came.toFixed(0).padStart(4)} ${name}`);
  const parse = events.find((e) => e.name === 'ParseHTML');
  const start = events.find((e) => e.name === 'navigationStart' && e.args?.data?.documentLoaderURL?.startsWith('http'));
  if (!parse || !start) return console.log('  (the trace holds no main thread)');
  const ms = (us) => (us - start.ts) / 1000;
  const main = events.filter((e) => e.pid === parse.pid && e.tid === parse.tid && e.ph === 'X' && e.dur > 0 && ms(e.ts) >= 0)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const LABELS = { ParseHTML: 'HTML parsed', UpdateLayoutTree: 'style', Layout: 'layout', Paint: 'paint',
    RunMicrotasks: 'promise jobs', 'v8.wasm.compileConsume': 'code compiled as it came',
    'wasm.CompileLazy': 'code compiled on first call', FireAnimationFrame: 'animation frame' };
  let end = 0;
  let busy = 0;
  for (const task of main) {
    if (task.ts < end) continue; // inside the task before
    end = task.ts + task.dur;
    if (ms(task.ts) > first) break;
    busy += task.dur / 1000;
    if (task.dur < 1000) continue;
    const held = new Map();
    for (const e of main) {
      if (e.ts < task.ts || e.ts + e.dur > end) continue;
      const script = e.name === 'EvaluateScript' && e.args?.data?.url
        ? `${e.args.data.url.replace(/^.*\//, '').replace(/^(\?.*)?$/, "index.html's script")} run` : null;
      const label = script ?? LABELS[e.name];
      if (label) held.set(label, (held.get(label) ?? 0) + e.dur / 1000);
    }
    const what = [...held].filter(([, t]) => t >= 0.3).sort((a, b) => b[1] - a[1]).slice(0, 4)
      .map(([label, t]) => `${label} ${t.toFixed(1)}`).join(', ');
    console.log(`  ${ms(task.ts).toFixed(0).padStart(4)} +${(task.dur / 1000).toFixed(1).padStart(5)}  ${what || `the browser's own (${task.name})`}`);
  }
  console.log(`  ${first.toFixed(0).padStart(4)}         the first frame presented; the main thread busy ${busy.toFixed(0)} ms until then`);
}
try {
  const firsts = [];
  const asked = new Set();
  for (let i = 0; i < 5; ++i) {
    const page = await newPage();
    page.on('request', (url) => asked.add(decodeURIComponent(new URL(url).pathname.slice(1)) || 'index.html'));
    await page.goto(site.url + `?run=${i}`);
    await waitFrames(page, 1);
    firsts.push(await page.evaluate(() => Kelvane.page.stats.firstFrameMs));
    await page.close();
  }
  firsts.sort((a, b) => a - b);
  console.log(`time to first frame: median ${firsts[2].toFixed(0)} ms (all: ${firsts.map((t) => t.toFixed(0)).join(', ')} ms)` +
              (latency ? `, every answer ${latency} ms late` : ''));
  const fetched = [...sizes.keys()].filter((name) => asked.has(name));
  console.log(`a served page asks for ${fetched.join(', ')}; never for ${[...sizes.keys()].filter((name) => !asked.has(name)).join(', ') || '-'}`);
  total('served page', fetched);
  if (process.env.TIMELINE) await timeline();
  if (process.env.COMPARE) await compare(path.resolve(process.env.COMPARE), Number(process.env.ROUNDS || 4));

  const page = await newPage();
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
