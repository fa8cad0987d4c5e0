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

  // A .tmx map as the same map in Tiled's JSON: the fields the game reads, each value as the XML
  // has it where it is not plainly a number (or a flag), so that the game names it.
  const WHOLE = /^-?\d+$/;
  const REAL = /^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$/;
  const whole = (v) => (WHOLE.test(v) ? Number(v) : v);
  const real = (v) => (REAL.test(v) ? Number(v) : v);
  const asText = String;
  function tmxToTiledJson(text, name) {
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    const failure = doc.getElementsByTagName('parsererror')[0];
    if (failure) {
      // Chromium's says "error on line L at column C: WHAT" in the box's first <div>.
      const said = /line (\d+) at column \d+: ([^\n]*)/.exec((failure.querySelector('div') ?? failure).textContent);
      throw new Error(said ? `${name}: line ${said[1]}: not an XML file: ${said[2].trim()}`
        : `${name}: not an XML file`);
    }
    const root = doc.documentElement;
    if (root.nodeName !== 'map') throw new Error(`${name}: not a Tiled map: the XML has no <map>`);
    const attributes = (element, to, kinds) => {
      for (const [key, kind] of Object.entries(kinds)) {
        const v = element.getAttribute(key);
        if (v !== null) to[key] = kind(v);
      }
      return to;
    };
    const children = (element, tag) => [...element.children].filter((c) => c.nodeName === tag);
    const map = attributes(root, { type: 'map' }, {
      orientation: asText, width: whole, height: whole, tilewidth: whole, tileheight: whole,
      infinite: (v) => (WHOLE.test(v) ? Number(v) !== 0 : v),
    });
    const properties = children(root, 'properties').flatMap((p) => children(p, 'property'));
    if (properties.length) map.properties = properties.map((p) => attributes(p, {}, { name: asText, value: whole }));
    map.tilesets = children(root, 'tileset').map((t) => attributes(t, {}, {
      firstgid: whole, source: asText, tilewidth: whole, tileheight: whole, columns: whole, tilecount: whole,
    }));
    map.layers = [];
    for (const node of root.children) {
      if (node.nodeName === 'layer') {
        const layer = attributes(node, { type: 'tilelayer' }, { name: asText, width: whole, height: whole });
        const data = children(node, 'data')[0];
        if (data) {
          if (children(data, 'chunk').length) {
            layer.chunks = [];
          } else if (data.getAttribute('encoding') === null) {
            layer.data = children(data, 'tile').map((t) => whole(t.getAttribute('gid') ?? '0'));
          } else {
            attributes(data, layer, { encoding: asText, compression: asText });
            layer.data = data.textContent;
          }
        }
        map.layers.push(layer);
      } else if (node.nodeName === 'objectgroup') {
        const objects = children(node, 'object').map((o) => {
          const object = attributes(o, {}, { name: asText, x: real, y: real, width: real, height: real, gid: whole });
          for (const shape of ['point', 'ellipse']) if (children(o, shape).length) object[shape] = true;
          for (const shape of ['polygon', 'polyline']) if (children(o, shape).length) object[shape] = [];
          if (children(o, 'text').length) object.text = {};
          return object;
        });
        map.layers.push(attributes(node, { type: 'objectgroup', objects }, { name: asText }));
      } else if (node.nodeName === 'imagelayer' || node.nodeName === 'group') {
        map.layers.push(attributes(node, { type: node.nodeName }, { name: asText }));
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
