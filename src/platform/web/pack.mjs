// Packs the game's code and its data files into one script for the page, kelvane-pack.js:
//   node pack.mjs OUT.js KELVANE.wasm DATA_DIR
// Each file is deflated (raw, RFC 1951) and written in base64, so the script costs about what
// the compressed files do. A page opened from the disk, which may load scripts beside it but fetch
// nothing, loads it as a script and has all it needs to start. A served page reads only the code
// out of it, as it downloads: the code comes first, one entry a line, its text starting with
// "kelvane.wasm": " and ending at the next quote (loader.js looks for exactly that); the served
// page fetches the data files from the folder. The data files are those of assets/data-files.txt,
// in that order.
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateRawSync } from 'node:zlib';

const [out, wasm, dataDir] = process.argv.slice(2);
if (!out || !wasm || !dataDir) {
  console.error('usage: node pack.mjs OUT.js KELVANE.wasm DATA_DIR');
  process.exit(2);
}
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const dataFiles = readFileSync(path.join(root, 'assets/data-files.txt'), 'utf8')
  .split('\n')
  .filter((line) => line.trim() !== '' && !line.startsWith('#'))
  .map((line) => line.trim().split(/\s+/)[0]);
const files = [['kelvane.wasm', wasm], ...dataFiles.map((name) => [name, path.join(dataDir, name)])];
const entries = files.map(([name, file]) =>
  `${JSON.stringify(name)}: "${deflateRawSync(readFileSync(file), { level: 9 }).toString('base64')}",`);
writeFileSync(out, `// The game's code and its data files for the page, each deflated (raw) in base64; written by
// src/platform/web/pack.mjs when the game is built, for src/platform/web/loader.js.
Kelvane.loader.pack({
${entries.join('\n')}
});
`);
