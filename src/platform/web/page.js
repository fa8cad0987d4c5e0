'use strict';
// The page: what it shows around the game, in one state object, and the one function that shows
// it (show): the stage played or the stage maker, the stage bar (the stage's name, its runs' times,
// its message, Share), pause, the error box. It opens the stages the player brings (a file chosen
// or dropped, a share link) and hands them to the game, and starts the other scripts, giving each
// what it needs: the keys (keys.js), the layout (layout.js), the stage maker (editor.js), the sound
// (audio.js) and the game (loader.js), which calls back here for the picture and its reports.
//
// Loaded with ?test in the address, the page also offers window.kelvaneTest, for the browser
// tests: restart(movie) stops the refreshes' frames and starts the game again, on the stage it
// plays, with its keys from the movie text (the format kelvane-replay reads), step(count) runs
// frames, keys() gives the page's key state.
var Kelvane = Kelvane || {};

Kelvane.page = (() => {
  const { loader, keys, layout, editor, stageFiles, audio } = Kelvane;
  const { game, Result } = loader;
  const reason = (e) => (e && e.message ? e.message : String(e));
  const $ = (id) => document.getElementById(id);

  const state = {
    running: false, // the game runs: stages may be opened, and the stage maker used
    paused: false, // by the player: no frame runs, the picture stays
    editing: false, // the stage maker is shown in place of the game: no frame runs either
    stage: null, // the stage played: null for the game's own, else { name, link }: the name shown, and
    //              the Tiled JSON a link of it carries (null for a stage that is no Tiled map)
    toEdit: null, // the stage file played since the stage maker last took one ({ name, bytes, kind, fromLink })
    message: null, // what the stage bar says of a stage that cannot be played or edited
    runTime: '', // the last run's time at the goal
    linkStatus: '', // what Share did
    title: null, // the name of the player's stage that plays, for the page's title
  };
  // What the browser tests and bench/web/figures.mjs read.
  const stats = { frames: 0, firstFrameMs: null, stagesOpened: 0, playAsked: null, playToFrameMs: null };

  const canvas = $('game');
  const context = canvas.getContext('2d', { alpha: false });
  let image = null;
  const stageBar = $('stage');
  const editButton = $('edit');
  const stageLink = $('stage-link');
  let shownEditing = false;

  // The page as the state says.
  function show() {
    stageBar.hidden = !state.running;
    $('paused').textContent = state.paused ? 'Paused' : '';
    $('pause-sign').hidden = !state.paused;
    document.title = ['Kelvane', state.title, state.paused ? 'Paused' : null].filter(Boolean).join(' - ');
    document.body.classList.toggle('editing', state.editing);
    editButton.textContent = state.editing ? 'Play' : 'Edit';
    stageLink.hidden = !state.editing && !state.stage?.link;
    $('link-status').textContent = state.linkStatus;
    $('stage-error').hidden = state.message === null;
    $('stage-error').textContent = state.message ?? '';
    $('stage-name').textContent = state.stage?.name ?? '';
    $('stage-back').hidden = !state.stage;
    $('run-time').textContent = state.runTime;
    if (shownEditing !== state.editing) {
      shownEditing = state.editing;
      layout.fit();
    }
  }
  function change(changes) {
    Object.assign(state, changes);
    show();
  }
  // A new game on `stage` (as state.stage) is played, from its start: seen at once, unpaused, with
  // nothing said of the stage before. `toEdit`: the stage file Edit then starts from.
  function playing(stage, toEdit = null) {
    change({ paused: false, stage, toEdit, message: null, runTime: '', linkStatus: '' });
  }
  // The address without a link, so that a reload keeps to the stage played.
  function dropLink() {
    if (location.hash) history.replaceState(null, '', location.pathname + location.search);
  }

  // The start-up error, in the box captioned Kelvane in place of the picture.
  function showError(message) {
    canvas.hidden = true;
    $('error-text').textContent = message;
    $('error').hidden = false;
  }
  function present(rgba, width, height) {
    if (!image || image.width !== width || image.height !== height) image = context.createImageData(width, height);
    image.data.set(rgba);
    context.putImageData(image, 0, 0);
    if (++stats.frames === 1) stats.firstFrameMs = performance.now();
    if (stats.playAsked !== null) { // the first frame of a stage played from the stage maker
      stats.playToFrameMs = performance.now() - stats.playAsked;
      stats.playAsked = null;
    }
  }

  // A stage the player brings, given by its name and a function that reads its bytes: a new game
  // on it, or the reason it cannot be played said on the page while the game that ran goes on. One
  // at a time, in the order they were given.
  let opening = Promise.resolve();
  function openStage(name, read, shownName = name) {
    opening = opening.then(async () => {
      try {
        const stage = await stageFiles.stageData(name, await read());
        if (game.playStage(stage) !== Result.Started) return; // the game has said why
        if (state.editing) editor.hide(); // a link put in the address: played, as always
        const link = stage.kind === 'TiledJson' || /\.(tmj|json)$/i.test(name) ? stage.bytes : null;
        playing({ name: shownName, link }, { ...stage, fromLink: name === stageFiles.LINK_NAME });
      } catch (e) {
        change({ message: 'cannot play the stage ' + reason(e) });
      } finally {
        ++stats.stagesOpened;
      }
    });
    return opening;
  }
  function openLink() {
    const match = /^#stage=(.*)$/s.exec(location.hash);
    if (match) openStage(stageFiles.LINK_NAME, () => stageFiles.linkBytes(match[1]), 'the stage in the link');
  }
  // A command for the stage menu (keys.js, the Stages button): true when the game took it. A stage
  // played from it is the stage played, as if opened.
  function menu(command) {
    if (!state.running || state.editing) return false;
    if (command === 'Toggle' && !game.menuOpen()) game.setMenuPlayKey(keys.menuPlayKey()); // the keys may have changed
    const result = game.menu(command);
    if (result === 'Unchanged') return command === 'Toggle' ? false : true;
    if (result === 'Started') {
      const stage = game.played();
      dropLink();
      const link = stage && (stage.kind === 'TiledJson' || /\.(tmj|json)$/i.test(stage.name)) ? stage.bytes : null;
      playing(stage && { name: stage.name, link }, stage && { ...stage, fromLink: false });
    }
    return true;
  }

  // In the stage maker, a file opened or dropped is one to edit.
  const openFile = (file) => (state.editing ? editor.open(file) : openStage(file.name, () => stageFiles.read(file)));

  // The stage bar's buttons, and files dropped on the page.
  function watchStageBar() {
    const input = $('stage-file');
    input.addEventListener('change', () => {
      const file = input.files[0];
      input.value = ''; // the same file again is a change too
      document.activeElement?.blur(); // the keys are the game's
      if (file) openFile(file);
    });
    $('stage-open').addEventListener('click', () => input.click());
    $('stages').addEventListener('click', (event) => {
      if (event.detail > 0) $('stages').blur(); // the keys are the menu's
      menu('Toggle');
    });
    $('stage-back').addEventListener('click', () => {
      document.activeElement?.blur();
      if (game.playGameStage() !== Result.Started) return;
      dropLink();
      playing(null);
    });
    editButton.addEventListener('click', (event) => {
      if (event.detail > 0) editButton.blur(); // the keys are the game's or the stage maker's
      editor.toggle();
    });
    // The link of the stage played (a Tiled map) or edited, put in the address bar and copied where
    // the browser allows it.
    stageLink.addEventListener('click', async (event) => {
      if (event.detail > 0) stageLink.blur();
      const json = state.editing ? editor.tiledJson() : state.stage?.link;
      if (!json) return;
      const url = location.href.replace(/#.*$/s, '') + '#stage=' + await stageFiles.linkText(json);
      history.replaceState(null, '', url);
      // A link to a page opened from the disk opens this computer's copy: nobody else has it.
      const where = location.protocol === 'file:' ? ' (it works on this computer only: the page is opened from its disk)' : '';
      try {
        await navigator.clipboard.writeText(url);
        change({ linkStatus: 'link copied' + where });
      } catch {
        change({ linkStatus: 'the link is in the address bar' + where });
      }
    });
    addEventListener('hashchange', () => {
      if (state.running) openLink();
    });
    addEventListener('dragover', (event) => {
      event.preventDefault();
      event.dataTransfer.dropEffect = state.running ? 'copy' : 'none';
    });
    addEventListener('drop', (event) => {
      event.preventDefault();
      const file = event.dataTransfer.files[0];
      if (file && state.running) openFile(file);
    });
  }

  show();
  audio.start();
  keys.start({
    edit() {
      if (!state.running || editor.asking()) return false;
      editor.toggle();
      return true;
    },
    pause() {
      change({ paused: !state.paused });
      if (state.paused) audio.hush();
    },
    mute: audio.toggle,
    divert: () => (state.editing ? editor.key : null),
    menu,
    menuOpen: () => state.running && game.menuOpen(),
  });
  layout.start((barHeight) => {
    if (state.editing) editor.fit(barHeight);
  });
  editor.start({
    game: game.editor,
    Result,
    read: async (file) => stageFiles.stageData(file.name, await stageFiles.read(file)),
    tell: (message) => change({ message }),
    showing(on) {
      keys.release();
      if (on) audio.hush();
      if (on && game.menuOpen()) game.menu('Close');
      change({ editing: on, paused: false, linkStatus: '' }); // the stage maker's Play starts a new game
    },
    takePlayed() {
      const file = state.toEdit;
      state.toEdit = null;
      return file;
    },
    play(name, json) {
      stats.playAsked = performance.now(); // until its first frame is drawn
      if (game.playEdited(name) !== Result.Started) {
        stats.playAsked = null;
        return false;
      }
      dropLink(); // not the link's stage
      playing({ name, link: json });
      return true;
    },
    opened: () => { ++stats.stagesOpened; },
  });
  watchStageBar();
  loader.start({
    keyMask: keys.takeFrameMask,
    pads: keys.pads,
    paused: () => state.paused || state.editing,
    present,
    sound: audio.play,
    showError,
    showStageError: (message) => change({ message }),
    showRunTime: (text) => change({ runTime: text }),
    showStage: (name) => change({ title: name }),
    started() {
      // The stages we ship (stages.js), listed in the stage menu.
      for (const { file, map } of Kelvane.shippedStages ?? []) {
        if (game.addShipped({ name: file, bytes: new TextEncoder().encode(JSON.stringify(map)), kind: 'AsNamed' }) !== Result.Done) {
          console.error(game.problem());
        }
      }
      change({ running: true });
      openLink();
    },
  });

  if (new URLSearchParams(location.search).has('test')) {
    window.kelvaneTest = {
      restart(movie) {
        const result = game.test.restart(movie);
        if (result === Result.Refused) console.error(game.problem());
        return result === Result.Started;
      },
      step: (count) => { game.test.step(count); },
      keys: () => keys.mask(),
      menuHint: () => game.test.menuHint(),
      menuOpen: () => game.menuOpen(),
    };
  }

  return { stats };
})();
