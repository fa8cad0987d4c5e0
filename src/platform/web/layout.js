'use strict';
// The picture's place on the page, and fullscreen. The picture is centred in the window, at the
// largest whole number of screen pixels per game pixel that fits it with the bars above and below
// it in the room left over (so that they never cover it; below the picture, the room the keys'
// list takes from the window's bottom edge, which on a touch screen lifts it clear of the touch
// buttons when it cannot stand between them). When even one screen pixel a game pixel
// does not fit, the keys' bar and the title go, then the top bar too; a window smaller than the
// picture then shows all of it, scaled down. It is fitted again on every change of the window's
// size, of the bars' (a stage's name, a wrapped line), and of the device pixels to a CSS pixel (a
// zoom, a move to another display), which need not resize the window.
var Kelvane = Kelvane || {};

Kelvane.layout = (() => {
  const canvas = document.getElementById('game');
  const topBar = document.getElementById('bar');
  const keysBar = document.getElementById('keys');
  const LAYOUTS = ['', 'no-keys', 'bare']; // classes of the body, fullest first
  let fitted = () => {}; // the page's, after each fit (start)
  const LEGEND_BESIDE = 224 + 152; // the room the touch buttons' groups take at the bottom (index.html)

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    let scale = 0;
    for (const layout of LAYOUTS) {
      document.body.classList.remove(...LAYOUTS.filter(Boolean));
      if (layout) document.body.classList.add(layout);
      // The keys' list stands above the touch buttons when the room between them is too narrow.
      document.body.classList.toggle('legend-above', innerWidth - LEGEND_BESIDE < 300);
      const below = keysBar.offsetHeight ? innerHeight - keysBar.getBoundingClientRect().top : 0;
      const room = Math.max(topBar.offsetHeight, below);
      scale = Math.floor(Math.min(innerWidth * ratio / canvas.width, (innerHeight - 2 * room) * ratio / canvas.height));
      if (scale >= 1) break;
    }
    const size = scale >= 1 ? scale / ratio : Math.min(innerWidth / canvas.width, innerHeight / canvas.height);
    canvas.style.width = canvas.width * size + 'px';
    canvas.style.height = canvas.height * size + 'px';
    // The touch buttons stand beside the picture when the room there takes them (three buttons).
    document.body.classList.toggle('touch-beside', (innerWidth - canvas.width * size) / 2 >= 3 * 64 + 2 * 8 + 16);
    fitted(topBar.offsetHeight);
  }

  // A media query on the device pixels to a CSS pixel of the moment, armed anew at each change.
  let ratioQuery = null;
  function watchRatio() {
    ratioQuery?.removeEventListener('change', onRatio);
    ratioQuery = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    ratioQuery.addEventListener('change', onRatio);
  }
  function onRatio() {
    watchRatio();
    fit();
  }

  // Fullscreen: the whole page, bars and all, as large as the screen; the button says whether it
  // is on. Clicked with the mouse, it gives the focus back to the page, so that a later Space or
  // Enter does not press it again; reached by the keyboard, it keeps it.
  function watchFullscreen() {
    const button = document.getElementById('fullscreen');
    if (!document.fullscreenEnabled) button.hidden = true;
    button.addEventListener('click', (event) => {
      if (event.detail > 0) button.blur();
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else document.documentElement.requestFullscreen().catch(() => {});
    });
    document.addEventListener('fullscreenchange', () => {
      button.setAttribute('aria-pressed', document.fullscreenElement ? 'true' : 'false');
    });
  }

  return {
    // `onFit(barHeight)` is called after each fit with the top bar's height.
    start(onFit) {
      fitted = onFit;
      addEventListener('resize', fit);
      if (typeof ResizeObserver === 'function') {
        const bars = new ResizeObserver(fit);
        bars.observe(topBar);
        bars.observe(keysBar);
      }
      watchRatio();
      watchFullscreen();
      fit();
    },
    fit,
  };
})();
