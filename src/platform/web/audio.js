'use strict';
// The game's sound on the page: each frame's samples (800 at 48,000 a second, from the game)
// played through Web Audio, one short buffer after another, a frame or two ahead of the clock;
// the Sound button and the choice the page remembers. Browsers let a page start its sound only
// from a key, tap or click, so the audio context is made at the first one (none sounds before),
// and a page with the sound off makes none until it is turned on. Off, the context is suspended
// after a short fade, so nothing clicks; a frame's sound given then is dropped.
var Kelvane = Kelvane || {};

Kelvane.audio = (() => {
  const RATE = 48000;
  const STORED = 'kelvane-sound';
  const AHEAD = 0.03; // seconds: where a frame's sound starts when none is waiting
  const MOST_AHEAD = 0.1; // seconds: a frame further ahead than this (frames run in a burst) is dropped
  const FADE = 0.01; // seconds of the fades in and out

  let on = true;
  try {
    on = localStorage.getItem(STORED) !== 'off';
  } catch {
    // no storage: on
  }
  let context = null; // made at the first key, tap or click
  let gain = null;
  let next = 0; // where the next frame's sound starts, in the context's time
  let lastSample = 0; // the last sample played: a silent frame after silence is not played
  let hushed = false; // faded out while no frame comes
  let played = 0; // frames of sound handed to Web Audio
  const button = document.getElementById('sound');

  function show() {
    button.setAttribute('aria-pressed', String(on));
    button.title = on ? 'The sound is on: click to turn it off (or press the mute key, M)' : 'The sound is off: click to turn it on (or press the mute key, M)';
  }

  function fadeTo(level) {
    const now = context.currentTime;
    gain.gain.cancelScheduledValues(now);
    gain.gain.setValueAtTime(gain.gain.value, now);
    gain.gain.linearRampToValueAtTime(level, now + FADE);
  }

  // Made (or resumed) from a key, tap or click, while the sound is on.
  function wake() {
    if (!on) return;
    if (!context) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        context = new Context({ sampleRate: RATE });
      } catch {
        context = new Context(); // the buffers are resampled then
      }
      gain = context.createGain();
      gain.gain.value = 0;
      gain.connect(context.destination);
    }
    if (context.state !== 'running') context.resume();
    fadeTo(1);
  }

  function set(value) {
    on = value;
    try {
      localStorage.setItem(STORED, on ? 'on' : 'off');
    } catch {
      // kept for this visit only
    }
    show();
    if (on) {
      wake();
    } else if (context) {
      fadeTo(0);
      const ctx = context;
      setTimeout(() => { if (!on) ctx.suspend(); }, FADE * 2000);
    }
  }

  // A frame's samples, 16-bit (an Int16Array the game lends for the call).
  function play(samples) {
    if (!on || !context || context.state !== 'running') return;
    if (hushed) {
      hushed = false;
      fadeTo(1);
    }
    if (lastSample === 0 && samples.every((s) => s === 0)) return;
    lastSample = samples[samples.length - 1];
    const now = context.currentTime;
    const at = Math.max(next, now + AHEAD);
    if (at > now + MOST_AHEAD) return;
    const buffer = context.createBuffer(1, samples.length, RATE);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < samples.length; ++i) channel[i] = samples[i] / 32768;
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(gain);
    source.start(at);
    next = at + samples.length / RATE;
    ++played;
  }

  // Paused, the stage maker shown or the page hidden: no frame comes, so what sounds fades out
  // rather than stop where its last frame's samples end.
  function hush() {
    if (!context || !on) return;
    hushed = true;
    fadeTo(0);
  }

  function start() {
    show();
    document.addEventListener('visibilitychange', () => { if (document.hidden) hush(); });
    button.addEventListener('click', (event) => {
      if (event.detail > 0) button.blur(); // the keys are the game's
      set(!on);
    });
    for (const type of ['keydown', 'pointerdown', 'touchend']) addEventListener(type, wake, { capture: true });
  }

  return {
    start,
    play,
    // The mute key: the sound off, or on.
    toggle: () => set(!on),
    // Paused, or the stage maker shown (the page hidden hushes it too).
    hush,
    // For the tests: the player's choice, the audio context's state ('none' before it is made),
    // the frames of sound played, and whether it is faded out for want of frames.
    state: () => ({ on, context: context ? context.state : 'none', played, hushed }),
  };
})();
