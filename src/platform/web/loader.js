'use strict';
// The game's code and data files, and the one way between the page and the game. Loaded first, in
// the page's head, it starts loading at once: kelvane.js (emscripten's script), kelvane-pack.js,
// which carries the code, and on a served page the data files, all four side by side. A served
// page compiles the code out of the pack while the pack downloads; a page opened from the disk,
// which may load scripts but fetch nothing, loads the pack as a script and takes the data files
// from it too. Once the page has started it (start), the data files go to the game in order, and
// Kelvane.loader.game wraps the game's functions. No other script touches emscripten's Module: the
// functions the game calls on the page (the keys, the picture, the reports) are the page's, put on
// Module.page here.
var Kelvane = Kelvane || {};

Kelvane.loader = (() => {
  // What the game's calls answer, and the kinds of stage bytes: PageResult and StageKind of
  // src/platform/web/page_calls.hpp, value for value.
  const Result = Object.freeze({ Started: 0, Waiting: 1, Failed: 2, Done: 3, Unchanged: 4, Refused: 5 });
  const StageKind = Object.freeze({ AsNamed: 0, TiledJson: 1 });
  // The stage menu's commands and what one came to: MenuCommand (host/menu_command.hpp) and
  // Session::MenuResult (host/session.hpp), value for value.
  const MenuCommand = Object.freeze({ Toggle: 0, Up: 1, Down: 2, Choose: 3, Close: 4 });
  const MenuResults = Object.freeze(['Unchanged', 'Opened', 'Moved', 'Closed', 'Started', 'Failed']);

  const fromDisk = location.protocol === 'file:';
  const SERVE_HELP = 'This page cannot load the game from the disk: a browser lets a page opened as a file '
    + 'read few other files. Serve its folder instead, for example with this command in a terminal there:\n\n'
    + '    python3 -m http.server --bind 127.0.0.1 8000\n\n'
    + 'then open http://127.0.0.1:8000/ in the browser.';
  const reason = (e) => (e && e.message ? e.message : String(e));
  const cannotLoad = (file, why) => new Error(`${file}: cannot load the game${why ? ` (${why})` : ''}`);

  // The page, once it has started the loader: where the game's reports go.
  let page = null;
  let pageGiven;
  const pageReady = new Promise((resolve) => { pageGiven = resolve; });
  // The first reason told stays on the page: the others follow from it.
  let told = false;
  function showError(message) {
    if (told) return;
    told = true;
    pageReady.then(() => page.showError(fromDisk ? `${SERVE_HELP}\n\n(${message})` : message));
  }
  const fail = (e) => showError(reason(e));

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.async = true;
      script.onload = resolve;
      script.onerror = () => reject(cannotLoad(src));
      document.head.append(script);
    });
  }

  // Base64 text (whole groups of four) as bytes: by the browser where it can (a loop over the
  // code's 130,000 letters takes a few milliseconds before the first frame), else letter by letter.
  function fromBase64(text) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  const inflate = (deflated) => deflated.pipeThrough(new DecompressionStream('deflate-raw'));

  // kelvane-pack.js: the code and the data files, each deflated in base64. A page opened from the
  // disk loads it as a script, which hands its entries (name to text) to pack(); a served page
  // reads only the code out of it as it downloads (codeServed).
  const packed = new Map();
  async function unpack(name) {
    return new Uint8Array(await new Response(inflate(new Blob([fromBase64(packed.get(name))]).stream())).arrayBuffer());
  }

  // The code, compiled from a stream of its deflated bytes while they come. What went wrong
  // reading the stream (the pack cut short or damaged) is told as that, not as the compiler's
  // account of a download that stopped.
  async function compile(deflated) {
    let damage = null;
    const reader = inflate(deflated).getReader();
    const wasm = new ReadableStream({
      async pull(controller) {
        try {
          const { done, value } = await reader.read();
          if (done) controller.close();
          else controller.enqueue(value);
        } catch (e) {
          damage = e;
          controller.error(e);
        }
      },
      cancel: (why) => reader.cancel(why),
    });
    const response = new Response(wasm, { headers: { 'Content-Type': 'application/wasm' } });
    try {
      return await (WebAssembly.compileStreaming
        ? WebAssembly.compileStreaming(response)
        : WebAssembly.compile(await response.arrayBuffer()));
    } catch (e) {
      if (damage?.message?.startsWith(`${PACK}: `)) throw damage;
      if (damage) throw cannotLoad(PACK, `its kelvane.wasm cannot be unpacked: ${reason(damage)}`);
      throw cannotLoad(PACK, `its kelvane.wasm: ${String(e)}`);
    }
  }

  // The code's entry in the pack as pack.mjs writes it: from this to the next quote.
  const CODE_ENTRY = /"kelvane\.wasm"\s*:\s*"/;
  // The pack's text as it downloads (decoded) to the code's deflated bytes: the base64 text of
  // its entry, decoded four letters at a time; what follows the entry is not read.
  function codeOfPack() {
    let before = ''; // the text before the entry, while it is not found
    let base64 = null; // the entry's letters not decoded yet, once it is found
    let ended = false;
    return new TransformStream({
      transform(text, controller) {
        if (ended) return;
        if (base64 === null) {
          before += text;
          const entry = CODE_ENTRY.exec(before);
          if (!entry) return;
          [text, before, base64] = [before.slice(entry.index + entry[0].length), '', ''];
        }
        const quote = text.indexOf('"');
        ended = quote >= 0;
        base64 += ended ? text.slice(0, quote) : text;
        const whole = ended ? base64.length : base64.length - (base64.length % 4);
        if (whole > 0) controller.enqueue(fromBase64(base64.slice(0, whole)));
        base64 = base64.slice(whole);
      },
      flush() {
        if (base64 === null) throw cannotLoad(PACK, 'it does not carry kelvane.wasm');
        if (!ended) throw cannotLoad(PACK, 'its kelvane.wasm is cut short');
      },
    });
  }

  // The code: a served page fetches the pack and compiles the code out of it while it downloads;
  // a page opened from the disk loads the pack as a script.
  const PACK = 'kelvane-pack.js';
  async function codeServed() {
    let response;
    try {
      response = await fetch(PACK);
    } catch (e) {
      throw cannotLoad(PACK, reason(e));
    }
    if (!response.ok) throw cannotLoad(PACK, `the server answered ${`${response.status} ${response.statusText}`.trim()}`);
    const code = response.body.pipeThrough(new TextDecoderStream()).pipeThrough(codeOfPack());
    return compile(code);
  }
  async function codeFromDisk() {
    await loadScript(PACK);
    if (!packed.has('kelvane.wasm')) throw cannotLoad(PACK, 'it does not carry kelvane.wasm');
    let deflated;
    try {
      deflated = new Blob([fromBase64(packed.get('kelvane.wasm'))]).stream();
    } catch (e) {
      throw cannotLoad(PACK, `its kelvane.wasm cannot be unpacked: ${reason(e)}`);
    }
    return compile(deflated);
  }

  const code = fromDisk ? codeFromDisk() : codeServed();
  code.catch(fail);

  // The data files, in start-up order (assets/data-files.txt, written here by the build). A served
  // page fetches them all at once, now, from its own folder; a page opened from the disk takes the
  // pack's copies, unpacked as the game asks for them. A file the game names that is not here is
  // fetched when it asks.
  const DATA_FILES = [@KELVANE_PAGE_DATA_FILES@];
  async function fetchFile(name) {
    if (fromDisk && packed.has(name)) {
      try {
        return { bytes: await unpack(name) };
      } catch (e) {
        return { error: `cannot open file (${reason(e)})` };
      }
    }
    try {
      const response = await fetch(name, { cache: 'no-cache' });
      if (!response.ok) return { error: `cannot open file (the server answered ${`${response.status} ${response.statusText}`.trim()})` };
      return { bytes: new Uint8Array(await response.arrayBuffer()) };
    } catch (e) {
      return { error: `cannot open file (${reason(e)})` };
    }
  }
  const fetched = new Map(fromDisk ? [] : DATA_FILES.map((name) => [name, fetchFile(name)]));

  // emscripten's Module, for kelvane.js: the compiled code instantiated with its imports.
  let runtimeReady = false;
  const Module = {
    instantiateWasm(imports, receive) {
      code.then((compiled) => WebAssembly.instantiate(compiled, imports).then(
        (instance) => receive(instance, compiled),
        (e) => { throw cannotLoad(PACK, `its kelvane.wasm: ${String(e)}`); },
      )).catch(fail);
      return {}; // the exports come through receive
    },
    onRuntimeInitialized() {
      runtimeReady = true;
      pageReady.then(startGame).catch(fail);
    },
    // Before the runtime is ready, an abort is the code that could not be loaded or compiled.
    onAbort: (what) => showError(runtimeReady ? `The game stopped: ${what}` : `${PACK}: cannot load the game (${what})`),
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  };
  globalThis.Module = Module;
  loadScript('kelvane.js').catch(fail);

  // The data files go to the game in its start-up order, each once it has come; the game reads
  // them once all have come (or one could not be fetched: the rest are then not handed over) and
  // stops start-up at the first that is missing or invalid.
  async function startGame() {
    for (const name of game.dataFileNames()) {
      const result = game.dataFile(name, await (fetched.get(name) ?? fetchFile(name)));
      if (result === Result.Started) page.started();
      if (result !== Result.Waiting) return; // frames run, or the error is shown
    }
  }

  // The game's functions (page_session.cpp, editor_calls.cpp, test_hook.cpp), as the page uses
  // them. A stage crosses as { name, bytes, kind }, kind a name of StageKind.
  const THINGS = ['spikes', 'gem', 'target', 'checkpoint', 'walker']; // as the game numbers them
  const THING_ART = ['spikes', 'gem', 'target', 'checkpoint', 'checkpoint-lit', 'walker', 'flag'];
  const call = (name, ...args) => Module[`_kelvane_${name}`](...args);
  const text = (name, ...args) => Module.ccall(`kelvane_${name}`, 'string', args.map(() => 'string'), args);
  const ints = (at, count) => Array.from(Module.HEAP32.subarray(at >> 2, (at >> 2) + count));
  // `bytes` in the module's memory for the length of one call: use(address, size).
  function withBytes(bytes, use) {
    const at = Module._malloc(Math.max(1, bytes.length));
    try {
      Module.HEAPU8.set(bytes, at);
      return use(at, bytes.length);
    } finally {
      Module._free(at);
    }
  }
  function withStage(stage, name) {
    const kind = StageKind[stage.kind];
    if (kind === undefined) throw new Error(`${stage.name}: no stage kind ${stage.kind}`);
    return withBytes(stage.bytes, (at, size) => Module.ccall(`kelvane_${name}`, 'number',
      ['string', 'number', 'number', 'number'], [stage.name, at, size, kind]));
  }
  const game = {
    dataFileNames: () => text('data_file_names').split('\n'),
    // A data file's { bytes } or { error }: start-up goes on with it.
    dataFile: (name, file) => withBytes(file.bytes ?? [], (at, size) => Module.ccall('kelvane_data_file', 'number',
      ['string', 'number', 'number', 'string'], [name, at, size, file.error ?? ''])),
    playStage: (stage) => withStage(stage, 'play_stage'),
    playGameStage: () => call('play_game_stage'),
    playEdited: (name) => Module.ccall('kelvane_editor_play', 'number', ['string'], [name]),
    // The stage menu: a command by its name, answered by what it came to (a name of MenuResults).
    menu: (command) => MenuResults[call('menu', MenuCommand[command])],
    menuOpen: () => call('menu_open') === 1,
    // The key the menu's hint line names for playing.
    setMenuPlayKey: (name) => Module.ccall('kelvane_menu_play_key', null, ['string'], [name]),
    // A stage we ship, { name, bytes, kind }, listed in the menu.
    addShipped: (stage) => withStage(stage, 'menu_add_shipped'),
    // The stage played as { name, bytes, kind }, or null for the game's own or the stage maker's.
    played() {
      const kind = call('played_kind');
      if (kind < 0) return null;
      const at = call('played_bytes');
      return { name: text('played_name'), bytes: Module.HEAPU8.slice(at, at + call('played_size')),
        kind: Object.keys(StageKind).find((k) => StageKind[k] === kind) };
    },
    problem: () => text('problem'),
    editor: {
      problem: () => text('problem'),
      begin: () => call('editor_begin'),
      paint: (column, row, tile) => call('editor_paint', column, row, tile),
      erase: (column, row) => call('editor_erase', column, row),
      fill: (column, row, columns, rows, tile) => call('editor_fill', column, row, columns, rows, tile),
      pick: (column, row) => call('editor_pick', column, row),
      placeStart: (x, y) => call('editor_place_start', x, y),
      removeStart: () => call('editor_remove_start'),
      placeGoal: (x, y, width, height) => call('editor_place_goal', x, y, width, height),
      removeGoal: () => call('editor_remove_goal'),
      // kind: 'spikes' (x, y, width, height a rectangle), 'gem', 'target', 'checkpoint' or 'walker'
      // at the point (x, y); right: a walker going right.
      placeThing: (kind, x, y, width = 0, height = 0, right = false) =>
        call('editor_place_thing', THINGS.indexOf(kind), x, y, width, height, right ? 1 : 0),
      removeThingAt: (x, y) => call('editor_remove_thing_at', x, y),
      // [{ kind, box: [x, y, width, height], right }], in the map's order.
      things() {
        const count = call('editor_thing_count');
        const all = ints(call('editor_things'), count * 6);
        return Array.from({ length: count }, (_, i) => {
          const [kind, x, y, w, h, right] = all.slice(i * 6, i * 6 + 6);
          return { kind: THINGS[kind], box: [x, y, w, h], right: right === 1 };
        });
      },
      // The things' pictures by name (THING_ART), as ImageData.
      thingArt(name) {
        const n = THING_ART.indexOf(name);
        const at = call('editor_thing_art', n);
        const [width, height] = [call('editor_thing_art_width', n), call('editor_thing_art_height', n)];
        return new ImageData(new Uint8ClampedArray(Module.HEAPU8.slice(at, at + width * height * 4).buffer), width, height);
      },
      resize: (side, count) => call('editor_resize', side, count),
      // Why resize(side, count) would be refused now, or null.
      resizeProblem: (side, count) => (call('editor_resize_problem', side, count) === Result.Done ? null : text('problem')),
      newStage: () => call('editor_new'),
      reset: () => call('editor_reset'),
      open: (stage) => withStage(stage, 'editor_open'),
      beginStroke: () => call('editor_begin_stroke'),
      endStroke: () => call('editor_end_stroke'),
      cancelStroke: () => call('editor_cancel_stroke'),
      undo: () => call('editor_undo'),
      redo: () => call('editor_redo'),
      forgetHistory: () => call('editor_forget_history'),
      history: () => ({ undo: (call('editor_history') & 1) !== 0, redo: (call('editor_history') & 2) !== 0 }),
      size: () => ({ columns: call('editor_columns'), rows: call('editor_rows'), width: call('editor_width'), height: call('editor_height') }),
      tileCount: () => call('editor_tile_count'),
      hasArt: (tile) => call('editor_tile_has_art', tile) === 1,
      // { start: [x, y] or null, goal: [x, y, width, height] or null }
      marks() {
        const [hasStart, sx, sy, hasGoal, gx, gy, gw, gh] = ints(call('editor_marks'), 8);
        return { start: hasStart ? [sx, sy] : null, goal: hasGoal ? [gx, gy, gw, gh] : null };
      },
      // The stage image brought up to date: { pixels (RGBA, valid until the next call), width,
      // height, change: [x, y, width, height] the block that changed }, or null.
      image() {
        const at = call('editor_image');
        if (!at) return null;
        const [width, height] = [call('editor_width'), call('editor_height')];
        return { pixels: new Uint8ClampedArray(Module.HEAPU8.buffer, at, width * height * 4), width, height,
          change: ints(call('editor_image_change'), 4) };
      },
      // The tile sheet as ImageData.
      sheet() {
        const at = call('editor_sheet');
        const [width, height] = [call('editor_sheet_width'), call('editor_sheet_height')];
        return new ImageData(new Uint8ClampedArray(Module.HEAPU8.slice(at, at + width * height * 4).buffer), width, height);
      },
      tiledJson: (name) => text('editor_tiled_json', name),
      stageFile() {
        const at = call('editor_stage_file');
        return Module.HEAPU8.slice(at, at + call('editor_stage_file_size'));
      },
    },
    test: {
      restart: (movie) => Module.ccall('kelvane_test_restart', 'number', ['string'], [movie]),
      step: (count) => call('test_step', count),
      menuHint: () => text('test_menu_hint'),
    },
  };

  return {
    Result,
    StageKind,
    fromDisk,
    game,
    // kelvane-pack.js hands over what it carries.
    pack(entries) {
      for (const [name, text] of Object.entries(entries)) packed.set(name, text);
    },
    // The page is there: `side` holds what the game calls on it (keyMask, pads, paused, present,
    // sound, showError, showStageError, showRunTime, showStage) and started(), called once the game runs.
    start(side) {
      page = side;
      Module.page = { ...side, showError };
      pageGiven();
    },
  };
})();
