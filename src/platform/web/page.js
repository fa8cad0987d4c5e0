'use strict';
// Kelvane's page: the canvas and its scale, the keys, the data files and the error box. The game
// itself (kelvane.js and kelvane.wasm) calls in here through the global KelvanePage, and is
// started from here once the data files have been fetched.
//
// Loaded with ?test in the address, the page also offers window.kelvaneTest, for the browser
// tests: restart(movie) stops the refreshes' frames and starts the game again with its keys from
// the movie text (the format kelvane-replay reads), step(count) runs frames, keys() gives the
// page's key state.

var KelvanePage = (() => {
  const canvas = document.getElementById('game');
  const context = canvas.getContext('2d', { alpha: false });
  const errorBox = document.getElementById('error');
  let image = null;

  // The picture: the largest whole number of screen pixels per game pixel that fits the window.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(innerWidth * ratio / canvas.width,
                                                  innerHeight * ratio / canvas.height)));
    canvas.style.width = canvas.width * scale / ratio + 'px';
    canvas.style.height = canvas.height * scale / ratio + 'px';
  }
  addEventListener('resize', fit);
  fit();

  // The keys, by physical position (the same keys on every layout), as the game's bit mask. The
  // page keeps their state from the key events, and the game samples it once per frame. While
  // the page is not in front no key counts as held, so none can stick.
  const KEY_BITS = { ArrowLeft: 1, ArrowRight: 2, ArrowDown: 4, KeyZ: 8, KeyX: 16 };
  const PAGE_KEYS = new Set([...Object.keys(KEY_BITS), 'ArrowUp']); // never scroll the page
  let held = 0;
  function onKey(event) {
    const bit = KEY_BITS[event.code] || 0;
    if (event.type === 'keydown') held |= bit;
    else held &= ~bit;
    if (PAGE_KEYS.has(event.code) && !event.ctrlKey && !event.altKey && !event.metaKey) {
      event.preventDefault();
    }
  }
  addEventListener('keydown', onKey);
  addEventListener('keyup', onKey);
  addEventListener('blur', () => { held = 0; });
  document.addEventListener('visibilitychange', () => { if (document.hidden) held = 0; });

  // The data files, fetched from the page's own folder one after the other in the order the
  // game names them (its start-up order); the game reads each as it comes and stops start-up at
  // the first that is missing or invalid, so the rest are not asked for. Each holds its bytes or
  // the reason it could not be fetched.
  const wanted = [];
  const files = new Map();
  async function fetchFile(name) {
    try {
      const response = await fetch(name, { cache: 'no-cache' });
      if (!response.ok) {
        const status = (response.status + ' ' + response.statusText).trim();
        files.set(name, { error: 'cannot open file (the server answered ' + status + ')' });
        return;
      }
      files.set(name, { bytes: new Uint8Array(await response.arrayBuffer()) });
    } catch (e) {
      files.set(name, { error: 'cannot open file (' + (e && e.message ? e.message : e) + ')' });
    }
  }

  const stats = { frames: 0, firstFrameMs: null };

  function showError(message) {
    canvas.hidden = true;
    document.getElementById('error-text').textContent = message;
    errorBox.hidden = false;
  }

  return {
    stats,
    showError,
    keyMask: () => held,
    wantFile: (name) => { wanted.push(name); },
    // The file's size, -1 when it could not be fetched, -2 when it has not been yet.
    fileSize(name) {
      const f = files.get(name);
      return !f ? -2 : f.bytes ? f.bytes.length : -1;
    },
    fileBytes: (name) => files.get(name).bytes,
    fileError: (name) => files.get(name).error,
    present(rgba, width, height) {
      if (!image || image.width !== width || image.height !== height) image = context.createImageData(width, height);
      image.data.set(rgba);
      context.putImageData(image, 0, 0);
      if (++stats.frames === 1) stats.firstFrameMs = performance.now();
    },
    async start() {
      Module._kelvane_list_data_files();
      for (const name of wanted) {
        await fetchFile(name);
        if (Module._kelvane_start() !== 2) return; // frames run, or the error is shown
      }
    },
  };
})();

var Module = {
  onRuntimeInitialized: () => { KelvanePage.start(); },
  onAbort: (what) => { KelvanePage.showError('The game stopped: ' + what); },
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
};

if (new URLSearchParams(location.search).has('test')) {
  window.kelvaneTest = {
    restart: (movie) => Module.ccall('kelvane_test_restart', 'number', ['string'], [movie]) === 1,
    step: (count) => { Module._kelvane_test_step(count); },
    keys: () => KelvanePage.keyMask(),
  };
}
