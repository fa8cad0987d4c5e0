'use strict';
// The player's keys: the actions and their keys (the player's own from the Keys dialog, kept in
// the browser), the key state the game samples once a frame as its bit mask, the touch buttons and
// the gamepads. Keys go by physical position (event.code: the same keys on every layout). While
// the page is not in front no key counts as held, so none can stick. A focused button lets them
// through (they bubble up to the window) and is pressed only by Space and Enter. The page's own
// actions (pause, mute, edit, the stage menu) and the keys of the stage maker go where the page
// says (start). While the stage menu is open every key and pad button is the menu's.
var Kelvane = Kelvane || {};

Kelvane.keys = (() => {
  const ACTIONS = [ // action, name, bit (pause, mute and edit are the page's, no bit of the game's), default key
    ['left', 'Left', 1, 'ArrowLeft'], ['right', 'Right', 2, 'ArrowRight'], ['down', 'Down', 4, 'ArrowDown'],
    ['jump', 'Jump', 8, 'KeyZ'], ['fire', 'Fire', 16, 'KeyX'], ['pause', 'Pause', 0, 'KeyP'],
    ['mute', 'Sound on / off', 0, 'KeyM'], ['edit', 'Edit / Play', 0, 'KeyE'], ['menu', 'Stages', 0, 'Escape'],
  ];
  const DEFAULT_KEYS = Object.fromEntries(ACTIONS.map(([a, , , code]) => [a, code]));
  const STORED_KEYS = 'kelvane-keys';

  let keys = { ...DEFAULT_KEYS }; // action to event.code
  try {
    const stored = JSON.parse(localStorage.getItem(STORED_KEYS) || 'null');
    const codes = ACTIONS.map(([a, , , code]) => (stored && !(a in stored) ? code : stored?.[a])); // one kept before an action came
    if (codes.every((c) => typeof c === 'string' && c) && new Set(codes).size === codes.length) {
      keys = Object.fromEntries(ACTIONS.map(([a], i) => [a, codes[i]]));
    }
  } catch {
    // no storage, or damaged: the game's keys
  }
  let held = 0; // the keyboard's bits
  let touched = 0; // the touch buttons'
  let tapped = 0; // the keys and buttons pressed since the last frame took its keys
  let assigning = null; // the action whose key the Keys dialog waits for
  let page = null; // what the page does with its actions (start)
  // A pad has shown itself (the browser tells so at its first button pressed here): until then
  // none is read, and the browser's gamepads are not woken before the first frame.
  let padSeen = false;
  addEventListener('gamepadconnected', () => { padSeen = true; });

  const $ = (id) => document.getElementById(id);
  const keysBar = $('keys');
  const keysDialog = $('keys-dialog');
  const keysTable = $('keys-table');
  const keysMessage = $('keys-message');
  const keysOpen = $('keys-open');
  const touchPad = $('touch');

  const actionOf = (code) => ACTIONS.find(([a]) => keys[a] === code);
  const keyName = (code) => {
    const arrows = { ArrowLeft: '\u2190', ArrowRight: '\u2192', ArrowUp: '\u2191', ArrowDown: '\u2193' };
    return arrows[code] ?? code.replace(/^(Key|Digit)(.)$/, '$2').replace(/^Numpad/, 'Keypad ');
  };
  const plain = (event) => !event.ctrlKey && !event.altKey && !event.metaKey;

  // On a screen with touch alone, no keyboard to speak of.
  const coarse = matchMedia('(any-pointer: coarse)');
  const fine = matchMedia('(any-pointer: fine)');
  const touchOnly = () => coarse.matches && !fine.matches;

  // The keys list below the picture, with the keys in force; on a touch-only screen a short
  // legend of the touch buttons instead. The mute key is the Sound button's and the menu key the
  // Stages button's (and the Keys dialog's): the list keeps to one line in a window 600 pixels wide.
  function listKeys() {
    keysBar.setAttribute('aria-label', touchOnly() ? 'Touch buttons' : 'Keys');
    if (touchOnly()) {
      keysBar.innerHTML = '<li>\u25c0 \u25b6 walk</li><li>Jump, hold for higher</li><li>\u25bc+Jump slide</li><li>Fire</li>';
      return;
    }
    const kbd = (action) => `<kbd>${keyName(keys[action]).replace(/[&<>]/g, (c) => `&#${c.charCodeAt(0)};`)}</kbd>`;
    keysBar.innerHTML = `<li>${kbd('left')} ${kbd('right')} walk, steer</li><li>${kbd('jump')} jump, hold for higher</li>`
      + `<li>${kbd('down')}+${kbd('jump')} slide</li><li>${kbd('fire')} fire</li><li>${kbd('pause')} pause</li>`
      + `<li>${kbd('edit')} edit</li>`; // the menu's key: the Stages button's title and the Keys dialog
  }

  // The stage menu's command of a key pressed: the menu key opens and closes it, Escape closes
  // it, the arrows (or the down key) choose, Enter (or the jump key) plays.
  function menuCommand(code, action) {
    if (action === 'menu') return 'Toggle';
    if (code === 'Escape') return 'Close';
    if (code === 'ArrowUp') return 'Up';
    if (code === 'ArrowDown' || action === 'down') return 'Down';
    if (code === 'Enter' || code === 'NumpadEnter' || action === 'jump') return 'Choose';
    return null;
  }

  // The key that plays in the stage menu, as the menu's hint line names it (in its pixel font):
  // the jump key, when that plays there, else Enter, which always does.
  function menuPlayKey() {
    const code = keys.jump;
    if (menuCommand(code, 'jump') !== 'Choose' || code === 'Enter' || code === 'NumpadEnter') return 'Enter';
    const name = { ArrowLeft: 'Left', ArrowRight: 'Right' }[code] ?? keyName(code);
    return /^[ -~]+$/.test(name) ? name : 'Enter';
  }

  function onKey(event) {
    if (keysDialog.open) {
      held = 0;
      if (assigning && event.type === 'keydown') assignKey(event);
      return;
    }
    const action = actionOf(event.code);
    if (page.menuOpen() || (action?.[0] === 'menu' && !page.divert())) {
      const command = plain(event) && event.type === 'keydown' ? menuCommand(event.code, action?.[0]) : null;
      if (command && (!event.repeat || command === 'Up' || command === 'Down') && page.menu(command)) {
        event.preventDefault();
        held = 0;
        tapped = 0; // a key pressed in the menu counts for no frame after it
      }
      if (page.menuOpen()) {
        held = 0;
        return;
      }
      if (command) return;
    }
    if (action?.[0] === 'edit' && plain(event) && event.type === 'keydown' && !event.repeat && page.edit()) {
      event.preventDefault();
      return;
    }
    const elsewhere = page.divert();
    if (elsewhere) {
      held = 0;
      elsewhere(event);
      return;
    }
    if (!action) return;
    if (!plain(event)) {
      if (event.type === 'keyup') held &= ~action[2];
      return;
    }
    event.preventDefault(); // never scroll the page
    if (event.type === 'keydown') {
      held |= action[2];
      tapped |= action[2];
      if (action[0] === 'pause' && !event.repeat) {
        tapped = 0; // a key pressed before the pause counts for no frame after it
        page.pause();
      }
      if (action[0] === 'mute' && !event.repeat) page.mute();
    } else {
      held &= ~action[2];
    }
  }

  // The Keys dialog: each action's key, a click on it waits for the next key pressed (Escape
  // leaves it as it was); a key that another action has is refused with a message.
  function showKeys() {
    keysTable.replaceChildren(...ACTIONS.map(([action, name]) => {
      const row = document.createElement('tr');
      const label = document.createElement('td');
      label.textContent = name;
      label.id = 'key-label-' + action;
      const cell = document.createElement('td');
      const button = document.createElement('button');
      button.type = 'button';
      button.setAttribute('aria-labelledby', label.id + ' key-' + action);
      button.id = 'key-' + action;
      button.textContent = assigning === action ? 'press a key\u2026' : keyName(keys[action]);
      button.addEventListener('click', () => {
        assigning = action;
        keysMessage.textContent = `Press the key for ${name}, or Escape.`;
        showKeys();
        $('key-' + action).focus();
      });
      cell.append(button);
      row.append(label, cell);
      return row;
    }));
  }
  function saveKeys() {
    try {
      localStorage.setItem(STORED_KEYS, JSON.stringify(keys));
    } catch {
      // kept for this visit only
    }
    listKeys();
  }
  function assignKey(event) {
    event.preventDefault();
    const action = assigning;
    if (event.code === 'Escape') {
      keysMessage.textContent = '';
    } else {
      const other = actionOf(event.code);
      if (other && other[0] !== action) {
        keysMessage.textContent = `${keyName(event.code)} is already the key for ${other[1]}: choose another.`;
        return;
      }
      keys[action] = event.code;
      keysMessage.textContent = '';
      saveKeys();
    }
    assigning = null;
    showKeys();
    $('key-' + action).focus();
  }

  // The touch buttons, shown on a touch screen (a coarse pointer, or at the first touch). Each
  // finger holds the button it is on now, so one sliding from Left onto Right holds Right; the
  // page neither scrolls, zooms nor selects from them.
  function onTouch(event) {
    event.preventDefault();
    if (event.type === 'touchstart') {
      for (const t of event.changedTouches) {
        if (document.elementFromPoint(t.clientX, t.clientY)?.closest('#touch [data-action="pause"]')) {
          tapped = 0; // as the pause key: a key pressed before the pause counts for no frame after it
          page.pause();
        }
      }
    }
    let bits = 0;
    for (const t of event.touches) bits |= Number(document.elementFromPoint(t.clientX, t.clientY)?.closest('#touch button')?.dataset.bit ?? 0);
    tapped |= bits & ~touched;
    touched = bits;
    for (const b of touchPad.querySelectorAll('button')) b.classList.toggle('down', (bits & Number(b.dataset.bit)) !== 0);
  }

  // The pads' menu buttons, read at every display refresh (no frame reads the pads while the menu
  // is open): Start opens and closes the menu; while it is open the D-pad's up and down choose,
  // south plays and east closes. Each counts when pressed.
  const PAD_MENU = [[9, 'Toggle'], [12, 'Up'], [13, 'Down'], [0, 'Choose'], [1, 'Close']];
  let padMenuHeld = new Set();
  function watchPadMenu() {
    const now = new Set();
    if (!document.hidden && navigator.getGamepads) {
      for (const pad of navigator.getGamepads()) {
        if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
        for (const [i, command] of PAD_MENU) if (pad.buttons[i]?.pressed) now.add(command);
      }
    }
    for (const [, command] of PAD_MENU) {
      if (now.has(command) && !padMenuHeld.has(command) && (command === 'Toggle' || page.menuOpen())) page.menu(command);
    }
    padMenuHeld = now;
    requestAnimationFrame(watchPadMenu);
  }

  // `hooks`: edit() when the Edit / Play key is pressed, true when the page took it; pause() when
  // the pause key is, mute() the mute key; divert(), the function the keys go to instead of the
  // game (the stage maker's), or null while they are the game's; menu(command) a command for the
  // stage menu, true when it took it, and menuOpen(), whether the menu is open.
  function start(hooks) {
    page = hooks;
    requestAnimationFrame(watchPadMenu);
    listKeys();
    addEventListener('keydown', onKey);
    addEventListener('keyup', onKey);
    addEventListener('keydown', (event) => { // the up arrow scrolls no more than the game's keys
      if (event.code === 'ArrowUp' && !page.divert() && !keysDialog.open && plain(event)) event.preventDefault();
    });
    addEventListener('blur', () => { held = 0; touched = 0; tapped = 0; });
    document.addEventListener('visibilitychange', () => { if (document.hidden) held = 0; });

    keysDialog.addEventListener('cancel', (event) => { // Escape while a key is awaited cancels that alone
      if (assigning) event.preventDefault();
    });
    let openedByMouse = false;
    keysDialog.addEventListener('close', () => {
      assigning = null;
      keysMessage.textContent = '';
      if (openedByMouse) keysOpen.blur(); // a later Space or Enter is not a press of it
    });
    keysOpen.addEventListener('click', (event) => {
      openedByMouse = event.detail > 0;
      held = 0;
      showKeys();
      keysDialog.showModal();
    });
    $('keys-reset').addEventListener('click', () => {
      keys = { ...DEFAULT_KEYS };
      assigning = null;
      keysMessage.textContent = '';
      saveKeys();
      showKeys();
    });
    $('keys-close').addEventListener('click', () => keysDialog.close());

    const showTouch = () => document.body.classList.add('touch');
    if (coarse.matches) showTouch();
    coarse.addEventListener('change', () => { if (coarse.matches) showTouch(); });
    for (const query of [coarse, fine]) query.addEventListener('change', listKeys);
    addEventListener('touchstart', showTouch, { passive: true });
    for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) touchPad.addEventListener(type, onTouch, { passive: false });
    touchPad.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  return {
    start,
    menuPlayKey,
    // The five keys held now, as the game's bit mask: the keyboard's and the touch buttons'.
    mask: () => held | touched,
    // The keys of the frame the game runs now: those held, and those pressed since the last frame
    // even if let go since, so that a tap quicker than a frame is never lost.
    takeFrameMask() {
      const mask = held | touched | tapped;
      tapped = 0;
      return mask;
    },
    // Every key of the keyboard let go (the stage maker takes the keys).
    release: () => { held = 0; tapped = 0; },
    // The gamepads of the standard mapping, each as the game reads it: D-pad left, right and
    // down, the left stick's x and y (-1 .. 1, down positive), the south and west face buttons.
    // None while the page is not in front, nor before a pad has shown itself.
    pads() {
      if (!padSeen || document.hidden || !navigator.getGamepads) return [];
      const pressed = (pad, i) => (pad.buttons[i] && pad.buttons[i].pressed ? 1 : 0);
      return [...navigator.getGamepads()]
        .filter((pad) => pad && pad.connected && pad.mapping === 'standard')
        .map((pad) => [pressed(pad, 14), pressed(pad, 15), pressed(pad, 13), pad.axes[0] || 0, pad.axes[1] || 0,
          pressed(pad, 0), pressed(pad, 2)]);
    },
  };
})();
