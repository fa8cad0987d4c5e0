// A small static file server for the game's web folder, for playing and testing on this machine:
//   node src/platform/web/serve.mjs DIR [PORT]
// Serves DIR on 127.0.0.1 only (no other address), on PORT (default 8000; 0 takes any free port),
// and prints the page's address as its first line of output. GET and HEAD only; nothing outside
// DIR is served. Any other static file server does as well: the folder needs nothing special.
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.bmp': 'image/bmp',
  '.txt': 'text/plain; charset=utf-8',
};

const [dirArg, portArg = '8000'] = process.argv.slice(2);
if (!dirArg || !/^\d+$/.test(portArg)) {
  console.error('usage: node serve.mjs DIR [PORT]');
  process.exit(2);
}
const root = path.resolve(dirArg);

const server = createServer(async (req, res) => {
  const send = (status, text) => {
    res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
    res.end(req.method === 'HEAD' ? undefined : text + '\n');
  };
  if (req.method !== 'GET' && req.method !== 'HEAD') return send(405, 'method not allowed');
  let name;
  try {
    name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
  } catch {
    return send(400, 'bad request');
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  if (file !== root && !file.startsWith(root + path.sep)) return send(404, 'not found');
  let info;
  try {
    info = await stat(file);
  } catch {
    return send(404, 'not found');
  }
  if (!info.isFile()) return send(404, 'not found');
  res.writeHead(200, {
    'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
    'Content-Length': info.size,
    'Cache-Control': 'no-cache',
  });
  if (req.method === 'HEAD') return res.end();
  createReadStream(file).on('error', () => res.destroy()).pipe(res);
});

server.listen(Number(portArg), '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
server.on('error', (e) => {
  console.error(`serve.mjs: ${e.message}`);
  process.exit(1);
});
