'use strict';
// Stage files as the page hands them to the game: a file read, a .tmx map made into the same map in
// Tiled's JSON (the browser's DOMParser), layer data compressed with zlib or gzip inflated (its
// DecompressionStream), and the share links' codec. The game reads what comes out by its own rules
// and names what it refuses; the page does only what the game's web build cannot (it has no XML
// reader and no zlib). Anything it cannot do goes over as it is, for the game to name. Holds no
// state.
var Kelvane = Kelvane || {};

Kelvane.stageFiles = (() => {
  const reason = (e) => (e && e.message ? e.message : String(e));

  // A file the player chose or dropped: its bytes.
  async function read(file) {
    try {
      return new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      throw new Error(`${file.name}: cannot open file (${reason(e)})`);
    }
  }

  const fromBase64 = (text) => Uint8Array.from(atob(text.replace(/\s+/g, '')), (c) => c.charCodeAt(0));
  function toBase64(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }

  // More bytes than any layer holds: inflating stops there, and the game names the layer.
  const MAX_LAYER_BYTES = 4 * 65536 + 4;
  // The bytes that base64 text compressed as 'deflate' (zlib), 'gzip' or 'deflate-raw' stands for,
  // at most `max` of them; throws if the browser finds them damaged.
  async function inflate(text, format, max = MAX_LAYER_BYTES) {
    const reader = new Blob([fromBase64(text)]).stream().pipeThrough(new DecompressionStream(format)).getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      size += value.length;
      if (size > max) {
        reader.cancel().catch(() => {});
        break;
      }
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  // Replaces the compressed data of a map's tile layers (Tiled's JSON shape) by the same data,
  // inflated, in plain base64. Data the browser cannot inflate is left as it is. True if any
  // layer changed.
  async function inflateLayers(map) {
    let changed = false;
    const layers = map && typeof map === 'object' && Array.isArray(map.layers) ? map.layers : [];
    for (const layer of layers) {
      if (!layer || layer.type !== 'tilelayer' || 'chunks' in layer || typeof layer.data !== 'string') continue;
      if (layer.encoding !== 'base64' || (layer.compression !== 'zlib' && layer.compression !== 'gzip')) continue;
      try {
        layer.data = toBase64(await inflate(layer.data, layer.compression === 'zlib' ? 'deflate' : 'gzip'));
        delete layer.compression;
        changed = true;
      } catch {
        // damaged, or beyond this browser: the game says so
      }
    }
    return changed;
  }

  // The line of each element of a well-formed XML text, in document order (the order of their
  // start tags): comments, CDATA sections, processing instructions and the doctype hold none.
  const TOKENS = /<!--[\s\S]*?-->|<!\[CDATA\[[\s\S]*?\]\]>|<\?[\s\S]*?\?>|<!DOCTYPE[^[>]*(?:\[[\s\S]*?\])?\s*>|<(?=[^/!?])|\n/g;
  function elementLines(text, doc) {
    const lines = [];
    let line = 1;
    for (const [token] of text.matchAll(TOKENS)) {
      if (token === '<') lines.push(line);
      else line += token === '\n' ? 1 : token.split('\n').length - 1;
    }
    const elements = doc.getElementsByTagName('*');
    const of = new Map();
    if (elements.length === lines.length) [...elements].forEach((e, i) => of.set(e, lines[i]));
    return of;
  }

  // A .tmx map as the same map in Tiled's JSON, read as the game's own XML reader reads it (and
  // refused as it refuses, naming the element's line): its attributes checked as whole numbers or
  // numbers, its tile layers' sizes and <tile> elements counted. What only the JSON reader or the
  // stage's rules refuse goes on to the game as it is.
  const WHOLE = /^-?\d+$/;
  const REAL = /^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$/;
  const INT64 = [-(2n ** 63n), 2n ** 63n - 1n];
  const MAX_LAYER_CELLS = 65536;
  function tmxToTiledJson(text, name) {
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    const failure = doc.getElementsByTagName('parsererror')[0];
    if (failure) {
      // Chromium's says "error on line L at column C: WHAT" in the box's first <div>.
      const said = /line (\d+) at column \d+: ([^\n]*)/.exec((failure.querySelector('div') ?? failure).textContent);
      throw new Error(said ? `${name}: line ${said[1]}: not an XML file: ${said[2].trim()}` : `${name}: not an XML file`);
    }
    const root = doc.documentElement;
    if (root.nodeName !== 'map') throw new Error(`${name}: not a Tiled map: the XML has no <map>`);
    const lines = elementLines(text, doc);
    const refuse = (element, problem) => {
      const line = lines.get(element);
      throw new Error(`${name}: ${line ? `line ${line}: ` : ''}${problem}`);
    };
    const quoted = (element, key, value) => `<${element.nodeName}> has ${key}="${value.slice(0, 20)}"`;
    const whole = (element, key, fallback = 0) => {
      const v = element.getAttribute(key);
      if (v === null) return fallback;
      if (!WHOLE.test(v) || BigInt(v) < INT64[0] || BigInt(v) > INT64[1]) refuse(element, `${quoted(element, key, v)}, not a whole number`);
      return Number(v);
    };
    const real = (element, key) => {
      const v = element.getAttribute(key);
      if (v === null) return 0;
      if (!REAL.test(v) || !Number.isFinite(Number(v))) refuse(element, `${quoted(element, key, v)}, not a number`);
      return Number(v);
    };
    const attribute = (element, key) => element.getAttribute(key) ?? '';
    const children = (element, tag) => [...element.children].filter((c) => c.nodeName === tag);
    const child = (element, tag) => children(element, tag)[0];

    const map = {
      type: 'map', orientation: attribute(root, 'orientation'), infinite: whole(root, 'infinite') !== 0,
      width: whole(root, 'width'), height: whole(root, 'height'),
      tilewidth: whole(root, 'tilewidth'), tileheight: whole(root, 'tileheight'),
    };
    const properties = child(root, 'properties');
    if (properties) {
      // The stage's name is a string (its type left out), a text of several lines the element's
      // content; the game's reader refuses a name of another type.
      map.properties = children(properties, 'property')
        .filter((p) => ['stageWidth', 'stageHeight', 'name'].includes(p.getAttribute('name')))
        .map((p) => (p.getAttribute('name') === 'name'
          ? { name: 'name', type: p.getAttribute('type') ?? 'string', value: p.getAttribute('value') ?? p.textContent }
          : { name: p.getAttribute('name'), value: whole(p, 'value') }));
    }
    map.tilesets = children(root, 'tileset').map((t) => {
      const tileset = { firstgid: whole(t, 'firstgid') };
      if (t.hasAttribute('source')) tileset.source = t.getAttribute('source');
      Object.assign(tileset, { tilewidth: whole(t, 'tilewidth'), tileheight: whole(t, 'tileheight') });
      if (t.hasAttribute('columns')) tileset.columns = whole(t, 'columns');
      tileset.tilecount = whole(t, 'tilecount');
      return tileset;
    });
    map.layers = [];
    for (const node of root.children) {
      if (node.nodeName === 'layer') {
        const layer = { type: 'tilelayer', name: attribute(node, 'name'), width: whole(node, 'width'), height: whole(node, 'height') };
        const data = child(node, 'data');
        if (!data) refuse(node, `the layer "${layer.name}" has no <data>`);
        if (children(data, 'chunk').length) {
          layer.chunks = [];
        } else {
          const { width, height } = layer;
          if (width < 0 || height < 0) refuse(node, `the layer "${layer.name}": its size, ${width} x ${height} tiles, is negative`);
          if (width > MAX_LAYER_CELLS || height > MAX_LAYER_CELLS || width * height > MAX_LAYER_CELLS) {
            refuse(node, `the layer "${layer.name}": it is ${width} x ${height} tiles, larger than any stage may be`);
          }
          const encoding = data.getAttribute('encoding');
          if (!encoding) { // one <tile gid="..."/> a cell
            layer.data = [];
            for (const tile of children(data, 'tile')) {
              if (layer.data.length === width * height) refuse(tile, `the layer "${layer.name}" holds more tiles than its cells`);
              const gid = whole(tile, 'gid');
              if (gid < 0 || gid > 0xFFFFFFFF) refuse(tile, `a tile's gid is ${BigInt(tile.getAttribute('gid'))}`);
              layer.data.push(gid);
            }
            if (layer.data.length !== width * height) refuse(data, `the layer "${layer.name}" holds fewer tiles than its cells`);
          } else {
            layer.encoding = encoding;
            layer.compression = attribute(data, 'compression');
            const first = [...data.childNodes].find((n) => n.nodeType === Node.TEXT_NODE || n.nodeType === Node.CDATA_SECTION_NODE);
            layer.data = first ? first.data : '';
          }
        }
        map.layers.push(layer);
      } else if (node.nodeName === 'objectgroup') {
        const objects = children(node, 'object').map((o) => {
          const object = { name: attribute(o, 'name'), x: real(o, 'x'), y: real(o, 'y'), width: real(o, 'width'), height: real(o, 'height') };
          for (const shape of ['point', 'ellipse']) if (child(o, shape)) object[shape] = true;
          for (const shape of ['polygon', 'polyline']) if (child(o, shape)) object[shape] = [];
          if (child(o, 'text')) object.text = {};
          if (o.hasAttribute('gid')) object.gid = 0;
          // A thing's: its id, its class (Tiled 1.9 writes "class", the others "type") and a
          // walker's direction, as the desktop's reader takes them.
          if (o.hasAttribute('id')) object.id = whole(o, 'id');
          if (o.hasAttribute('class')) object.class = o.getAttribute('class');
          else if (o.hasAttribute('type')) object.type = o.getAttribute('type');
          const direction = children(child(o, 'properties') ?? o, 'property').find((p) => p.getAttribute('name') === 'direction');
          if (direction) object.properties = [{ name: 'direction', type: 'string', value: direction.getAttribute('value') ?? direction.textContent }];
          return object;
        });
        map.layers.push({ type: 'objectgroup', name: attribute(node, 'name'), objects });
      } else if (node.nodeName === 'imagelayer' || node.nodeName === 'group') {
        map.layers.push({ type: node.nodeName, name: attribute(node, 'name') });
      }
    }
    return map;
  }

  // The stage file as the game reads it: { name, bytes, kind }, kind a name of the game's StageKind
  // (the file's own bytes, AsNamed, or TiledJson for a .tmx made into JSON).
  async function stageData(name, bytes) {
    const ext = (/\.[^.]*$/.exec(name)?.[0] ?? '').toLowerCase();
    const encode = (map) => new TextEncoder().encode(JSON.stringify(map));
    if (ext === '.tmx') {
      const map = tmxToTiledJson(new TextDecoder().decode(bytes), name);
      await inflateLayers(map);
      return { name, bytes: encode(map), kind: 'TiledJson' };
    }
    if (ext === '.tmj' || ext === '.json') {
      let map;
      try {
        map = JSON.parse(new TextDecoder().decode(bytes));
      } catch {
        return { name, bytes, kind: 'AsNamed' }; // the game names the line
      }
      // Written again only when inflated: every value but the layers' data keeps its value.
      if (await inflateLayers(map)) return { name, bytes: encode(map), kind: 'AsNamed' };
    }
    return { name, bytes, kind: 'AsNamed' };
  }

  // A share link: the address's fragment is "#stage=" and the stage's Tiled JSON, compressed as
  // raw deflate (RFC 1951), in base64url without padding. The page only unpacks it; the game reads
  // the JSON as it reads an opened .tmj, named LINK_NAME, with the same rules and messages.
  const LINK_NAME = 'link.tmj';
  const MAX_LINK_BYTES = 4 << 20; // far more than the largest stage's JSON; the game names a map cut there
  // The Tiled JSON a link's text (after "#stage=") carries.
  async function linkBytes(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) {
      throw new Error(`${LINK_NAME}: the link is damaged: its text is not base64url`);
    }
    try {
      return await inflate(text.replace(/-/g, '+').replace(/_/g, '/'), 'deflate-raw', MAX_LINK_BYTES);
    } catch (e) {
      throw new Error(`${LINK_NAME}: the link is damaged: its stage cannot be unpacked (${reason(e)})`);
    }
  }
  // A link's text for a Tiled map's JSON bytes.
  async function linkText(json) {
    const deflated = new Blob([json]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return toBase64(new Uint8Array(await new Response(deflated).arrayBuffer()))
      .replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  return { read, stageData, LINK_NAME, linkBytes, linkText };
})();
