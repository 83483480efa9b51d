// The page around the game: loads the WebAssembly and the glyph file, shows
// a plain message when something is missing, plays the cues through Web
// Audio, polls gamepads while one is connected, toggles fullscreen, switches
// the language and keeps the site for playing offline. Keys, focus, timers
// and the high score are the page host's (src/host/page_host.cpp); where the
// canvas goes, web/layout.js; the touch controls, web/touch.js; the hall of
// fame, its panel and the shared board, web/fame.js.
//
// Loading asks for what the first picture needs at once (index.html
// preloads the WebAssembly and the scripts): the module compiles while it
// downloads, the glyphs of the language shown come beside it; the cues are
// asked for once the first picture is up (no cue plays before a key is
// pressed).
//
// The language: index.html?lang=en (or ja), else the one chosen last in
// this browser, else Japanese; a choice is remembered in localStorage.
//
// Recordings: the game the player plays is recorded as a replay script (the
// page host's); the button beside the language saves it as a file, watches
// one (chosen, or dropped on the page) or the best game the browser kept.
//
// Around the game, in the corner: the recordings, the hall of fame, how to play (the card of
// rules over the paused game), the sound (off, and its volume) and the
// language. While a recording plays, a badge over the picture's corner says
// what it is doing, with its speeds and "next game". What each of these
// does is the live game's (src/host/live_game.h), which the window shares:
// the page asks for it and shows what comes back (gorimon_overlay,
// gorimon_sound). A new build installed in the background is said, with a
// button that reloads.
//
// index.html?replay=SCRIPT runs a replay script on a virtual clock instead
// of the game: window.gorimon then holds the trace and the picture of every
// `shot` line (tests compare them with the Linux build). It takes ?lang=
// too, and like replay mode it never reads or writes the browser's storage.
// The script is read a piece at a time (at most 1 GB of it, as everywhere
// else), checked whole and then run, and the trace kept up to 256 MB; a trace cut there says so. ?trace keeps the live
// game's trace too (window.gorimon.liveTrace(), for the tests).
'use strict';

(function () {
  const W = 640, H = 480;
  const CUES = ['2.wav', '3.wav', '4.wav', '5.wav', '6.wav'];  // the game's names; the page has them as MP3
  const canvas = document.getElementById('screen');
  const message = document.getElementById('message');
  const fullscreenButton = document.getElementById('fullscreen');
  const languageButton = document.getElementById('language');
  const LANGUAGES = { ja: '日本語', en: 'English' };
  const LANGUAGE_KEY = 'gorimon.lang';
  const params = new URLSearchParams(location.search);
  // Desynchronized: a changed canvas goes to the screen by a shorter path
  // (in Chromium, half the page's CPU while it plays); where the browser has
  // none, the hint changes nothing.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const MAX_SCRIPT_BYTES = 1 << 30, MAX_TRACE_BYTES = 256 << 20;
  // LiveCommand's numbers (src/host/live_game.h).
  const COMMAND = { help: 0, toggleMute: 1, louder: 2, quieter: 3, speed1: 4, speed2: 5, speed4: 6, speed8: 7, nextGame: 10 };
  const WATCH = { none: 0, watching: 1, paused: 2, ended: 3 };
  const state = (window.gorimon = {
    started: false, failed: null, firstFrameMs: null, frames: 0,
    shots: {}, trace: null, traceCut: false, replayStatus: null, replayMessage: null,
    // The live game: its recording and (with ?trace) its trace so far; a
    // recording watched in its place.
    recording: () => (module ? module.UTF8ToString(module._page_recording()) : ''),
    liveTrace: () => (module ? module.UTF8ToString(module._page_live_trace()) : ''),
    watch: (text) => watch(new TextEncoder().encode(text)),
    cuesHeard: [], cuesSilent: 0, cuesMuted: 0,
    sound: null,    // { muted, volume, gain } as the game last said
    overlay: null,  // { watch, speed, badge, note, card, menuWaiting }
    updateReady: false,
    // The picture the game shows now, composed afresh (tests hold the
    // canvas, which got only what changed, against it).
    viewBase64() {
      const at = module && module._page_view();
      if (!at) return '';
      const data = module.HEAPU8.subarray(at, at + W * H * 4);
      let s = '';
      for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return btoa(s);
    },
    shotBase64(name) {
      const data = state.shots[name];
      let s = '';
      for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return btoa(s);
    },
  });

  // A word beside the game, which goes on showing.
  function notice(text) {
    message.textContent = text;
    message.hidden = false;
  }

  function fail(text) {
    state.failed = text;
    canvas.hidden = true;
    fullscreenButton.hidden = true;
    languageButton.hidden = true;
    for (const id of ['recordings', 'recordings-menu', 'help', 'sound', 'sound-menu', 'watching', 'note', 'card', 'hint',
      'fame-button', 'fame', 'name-dialog', 'kept'])
      document.getElementById(id).hidden = true;
    message.textContent = text;
    message.hidden = false;
  }

  function storageGet(key) {
    try {
      return localStorage.getItem(key);
    } catch (e) {
      return null;  // a browser that keeps nothing for this page
    }
  }
  function storageSet(key, value) {
    try {
      localStorage.setItem(key, value);
    } catch (e) {}
  }

  const isLanguage = (tag) => tag === 'ja' || tag === 'en';
  function chooseLanguage(replaying) {
    const asked = params.get('lang');
    if (isLanguage(asked)) {
      if (!replaying) storageSet(LANGUAGE_KEY, asked);
      return asked;
    }
    if (asked !== null) console.warn('gorimon: ?lang= takes ja or en, not "' + asked + '"');
    const kept = replaying ? null : storageGet(LANGUAGE_KEY);
    return isLanguage(kept) ? kept : 'ja';
  }

  // The switch offers the other language; the game starts again in it.
  function showLanguageSwitch(language) {
    const other = language === 'ja' ? 'en' : 'ja';
    languageButton.textContent = LANGUAGES[other];
    languageButton.lang = other;
    languageButton.title = other === 'en' ? 'Play in English' : '日本語で遊ぶ';
    languageButton.hidden = false;
    languageButton.addEventListener('click', () => {
      storageSet(LANGUAGE_KEY, other);
      const url = new URL(location.href);
      url.searchParams.set('lang', other);
      location.replace(url.href);
    });
  }

  // Only the rectangles that changed (x, y, width, height in `rects`) reach
  // the canvas, read in place from the module's memory through an ImageData
  // on it (made again when the memory grows: its buffer is then another).
  let shown = null;
  function present(buffer, rgba, rects) {
    if (!shown || shown.data.buffer !== buffer || shown.data.byteOffset !== rgba)
      shown = new ImageData(new Uint8ClampedArray(buffer, rgba, W * H * 4), W, H);
    for (let i = 0; i < rects.length; i += 4) context.putImageData(shown, 0, 0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
    state.frames++;
    if (state.firstFrameMs === null) state.firstFrameMs = performance.now();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
  }

  // Sound: the cues are fetched once the game runs and decoded once,
  // offline; they play only after the first key press or click, when the
  // browser allows it. One voice.
  const cues = new Map();
  let audio = null, voice = null, volume = null, gain = 1;
  function fetchCues() {
    return CUES.map((name) => {
      const bytes = fetch(name.replace(/\.wav$/, '.mp3'))
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))));
      bytes.catch(() => {});  // a missing cue stays silent
      return [name, bytes];
    });
  }
  function decodeCues(fetched) {
    let decoder;
    try {
      decoder = new OfflineAudioContext(1, 1, 44100);
    } catch (e) {
      return;  // no Web Audio: the game is silent
    }
    for (const [name, bytes] of fetched)
      bytes.then((b) => decoder.decodeAudioData(b)).then((buffer) => cues.set(name, buffer), () => {});  // a broken cue stays silent
  }
  function unlockAudio() {
    if (audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      audio = new Context();
    } catch (e) {
      return;
    }
    volume = audio.createGain();  // the player's volume, for every cue
    volume.gain.value = gain;
    volume.connect(audio.destination);
    audio.suspend();  // the audio thread sleeps between cues
  }
  function setGain(g) {
    gain = g;
    if (volume) volume.gain.value = g;
    if (g === 0 && voice) {  // the sound goes off: the cue playing stops
      voice.onended = null;
      voice.stop();
      voice = null;
      audio.suspend();
    }
  }
  function playCue(name) {
    const buffer = cues.get(name);
    if (gain === 0) {
      state.cuesMuted++;
      return;
    }
    if (!audio || !buffer) {
      state.cuesSilent++;
      return;
    }
    state.cuesHeard.push(name);
    if (voice) {
      voice.onended = null;
      voice.stop();
    }
    const v = (voice = audio.createBufferSource());
    v.buffer = buffer;
    v.connect(volume);
    v.onended = () => {
      if (voice === v) {
        voice = null;
        audio.suspend();
      }
    };
    audio.resume();
    v.start();
  }

  // Gamepads: looked for only once a key was pressed or the page clicked or
  // touched (listening for them keeps the browser polling its gamepads, a
  // few % of a core, at a title that waits for nobody), then polled only
  // while one is connected. A pad plugged in before the page loaded shows
  // up, as one plugged in later does, when one of its buttons is pressed.
  let module = null, padTimer = 0, lastPad = '', padsWatched = false;
  let fame = null;  // the hall of fame (web/fame.js), once the game runs
  function watchPads() {
    if (padsWatched) return;
    padsWatched = true;
    addEventListener('gamepadconnected', () => {
      unlockAudio();
      if (!padTimer) pollPads();
    });
    if (navigator.getGamepads && Array.from(navigator.getGamepads()).some((p) => p && p.connected)) pollPads();
  }
  function pollPads() {
    padTimer = 0;
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()).filter((p) => p && p.connected) : [];
    let buttons = 0, x = 0, y = 0;
    for (const p of pads) {
      p.buttons.forEach((b, i) => {
        if (b.pressed && i < 32) buttons |= 1 << i;
      });
      if (Math.abs(p.axes[0] || 0) > Math.abs(x)) x = p.axes[0];
      if (Math.abs(p.axes[1] || 0) > Math.abs(y)) y = p.axes[1];
    }
    buttons >>>= 0;
    const now = buttons + ' ' + x.toFixed(2) + ' ' + y.toFixed(2);
    if (now !== lastPad) {
      lastPad = now;
      module._page_pad(buttons, x, y);
    }
    if (pads.length) padTimer = setTimeout(pollPads, 8);
  }

  // Fetching fails as a LoadError; a module that downloads but does not
  // compile or start is damaged.
  class LoadError extends Error {}
  async function fetchOk(url, options) {
    let r;
    try {
      r = await fetch(url, options);
    } catch (e) {
      throw new LoadError(url + ': ' + e.message);
    }
    if (!r.ok) throw new LoadError(url + ': ' + r.status + ' ' + r.statusText);
    return r;
  }
  const fetchBytes = (url) => fetchOk(url).then((r) => r.arrayBuffer());

  // A replay script, at most MAX_SCRIPT_BYTES.
  class TooLarge extends Error {}
  async function fetchScript(url) {
    const r = await fetchOk(url);
    const tooLarge = (size) =>
      new TooLarge('The replay script is ' + (size ? Math.round(size / (1 << 20)) + ' MB, ' : '') + 'more than gorimon reads (' +
        MAX_SCRIPT_BYTES / (1 << 20) + ' MB at most).');
    const size = Number(r.headers.get('Content-Length'));
    if (size > MAX_SCRIPT_BYTES) throw tooLarge(size);
    try {
      return await r.arrayBuffer();
    } catch (e) {
      throw e instanceof RangeError ? tooLarge(size) : new LoadError(url + ': ' + e.message);
    }
  }

  // The script the module reads, a piece at a time from where it asks
  // (gorimon_script_read): checked whole, then read again as it runs, so a
  // recording watched stays here while it plays.
  let scriptBytes = new Uint8Array(0);
  function readScript(into, at) {
    const n = Math.max(0, Math.min(into.length, scriptBytes.length - at));
    into.set(scriptBytes.subarray(at, at + n));
    return n;
  }

  // A replay's trace as it comes, kept up to MAX_TRACE_BYTES.
  const traceParts = [];
  let traceBytes = 0;
  function keepTrace(bytes) {
    if (state.traceCut || traceBytes + bytes.length > MAX_TRACE_BYTES) {
      state.traceCut = true;
      return;
    }
    traceParts.push(bytes.slice());
    traceBytes += bytes.length;
  }

  // Compiled while it downloads (the preload in index.html has it on the
  // way already); from a server that does not send it as application/wasm,
  // once it has arrived.
  async function compileWasm() {
    const r = await fetchOk('gorimon.wasm', { credentials: 'same-origin' });
    if (WebAssembly.compileStreaming && /^application\/wasm\b/.test(r.headers.get('Content-Type') || ''))
      return WebAssembly.compileStreaming(r);
    return WebAssembly.compile(await r.arrayBuffer().catch((e) => Promise.reject(new LoadError(e.message))));
  }

  // The Emscripten module on the compiled WebAssembly.
  function instantiate(compiled, settings) {
    return new Promise((resolve, reject) => {
      settings.instantiateWasm = (imports, done) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => done(instance, compiled), reject);
        return {};
      };
      createGorimon(settings).then(resolve, reject);
    });
  }

  // The replay script named by ?replay=, from this server only.
  function replayUrl() {
    const name = new URLSearchParams(location.search).get('replay');
    if (name === null) return null;
    const url = new URL(name, location.href);
    if (url.origin !== location.origin) throw new Error('a replay script must come from this server');
    return url;
  }

  async function start() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail('This browser cannot run WebAssembly, which the game needs. A current Firefox, Chrome, Edge or Safari can.');
      return;
    }
    let replay, language = 'ja';
    try {
      replay = replayUrl();
    } catch (e) {
      fail('The game could not be loaded (' + e.message + '). Reload the page to try again.');
      return;
    }
    language = chooseLanguage(replay !== null);
    const wasm = compileWasm();
    const glyphsLoading = fetchBytes('gorimon-' + language + '.glyphs');
    const scriptLoading = replay ? fetchScript(replay.href) : null;
    for (const p of [wasm, glyphsLoading, scriptLoading]) if (p) p.catch(() => {});  // failures are told below, once
    const settings = {
      printErr: (text) => console.warn(text),
      onAbort: (what) => fail('The game stopped: ' + what),
      gorimonPresent: present,
      gorimonPlayCue: playCue,
      gorimonSound: showSound,
      gorimonOverlay: showOverlay,
      gorimonToggleFullscreen: toggleFullscreen,
      gorimonShot: (path) => {
        state.shots[path] = new Uint8Array(context.getImageData(0, 0, W, H).data);
      },
      gorimonTrace: keepTrace,
      gorimonGameEnded: (...game) => fame.gameEnded(...game),
      gorimonKeepBest: (recording) => fame.keepBest(recording),
      gorimonScriptRead: readScript,
      gorimonReplayDone: (status, text) => {
        const decoder = new TextDecoder();
        state.trace = traceParts.map((part) => decoder.decode(part, { stream: true })).join('') + decoder.decode();
        state.replayMessage = text;
        state.replayStatus = status;
      },
    };
    // gorimon.js comes after this script (whose downloads start first): it
    // has run once the page is read.
    if (document.readyState === 'loading') await new Promise((r) => document.addEventListener('DOMContentLoaded', r, { once: true }));
    if (typeof createGorimon !== 'function') {
      fail('The game could not be loaded (gorimon.js is missing). Reload the page to try again.');
      return;
    }
    let glyphs, script;
    try {
      [module, glyphs, script] = await Promise.all([wasm.then((compiled) => instantiate(compiled, settings)), glyphsLoading, scriptLoading]);
    } catch (e) {
      if (e instanceof TooLarge) {
        fail(e.message);
      } else if (e instanceof LoadError) {
        fail('The game could not be loaded (' + e.message + '). Reload the page to try again.');
      } else {
        console.warn(String(e));
        fail('The game could not start (gorimon.wasm is damaged or cannot run in this browser). Reload the page to try again.');
      }
      return;
    }
    const bytes = new Uint8Array(glyphs);
    const at = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, at);
    const error = module._page_open_font(at, bytes.length, language === 'en' ? 1 : 0);
    module._free(at);
    if (error) {
      fail(module.UTF8ToString(error));
      return;
    }
    state.started = true;
    document.documentElement.lang = language;
    if (replay) {
      scriptBytes = new Uint8Array(script);
      module._page_replay();
      scriptBytes = new Uint8Array(0);
      if (state.replayStatus === 2) fail('The replay script cannot run: ' + state.replayMessage);
      else if (state.replayStatus !== 0) fail('The replay stopped: ' + state.replayMessage);
      else if (state.traceCut) notice('The replay ran to its end; its trace was kept up to ' + (MAX_TRACE_BYTES >> 20) +
        ' MB, the most the page keeps (node gorimon-replay.js writes all of it).');
      return;
    }
    const firstTouch = () => {
      unlockAudio();
      watchPads();
    };
    addEventListener('keydown', firstTouch, true);
    addEventListener('pointerdown', firstTouch, true);
    addEventListener('blur', () => {
      lastPad = '';
    });
    // The high score is saved as the page is left, or hidden (a hidden page
    // may be closed without another word).
    addEventListener('pagehide', () => module._page_leaving());
    document.addEventListener('visibilitychange', () => document.hidden && module._page_leaving());
    // A canvas whose pixels were lost (its context was, and came back) gets
    // all of the picture again.
    canvas.addEventListener('contextrestored', () => module._page_redraw());
    showLanguageSwitch(language);
    words = WORDS[language];
    offerSound();
    fame = gorimonFame({ module, language, watch, state, closeMenus });
    module._page_play(params.has('trace') ? 1 : 0);
    offerRecordings(language);
    offerCard();
    offerWatching();
    // Only now: asked for with the rest, they made the first frame later.
    decodeCues(fetchCues());
    keepOffline();
  }

  // Recordings: save the game played so far as a replay script, watch one
  // (a file chosen or dropped on the page) or the best game kept here, and
  // go back to playing.
  const RECORDING_WORDS = {
    ja: { title: '録画', save: 'このゲームを保存', open: '録画を見る…', best: 'ベストゲームを見る', play: 'ゲームに戻る',
      bad: 'この録画は再生できません: ',
      unreadable: (name, why) => 'ファイル「' + name + '」を読めません（選んだ後に移動・変更・削除されたのかもしれません）: ' + why,
      tooLarge: (name, mb) => 'ファイル「' + name + '」は ' + mb + ' MB あり、読める大きさ（' + (MAX_SCRIPT_BYTES >> 20) +
        ' MB まで）を超えています。' },
    en: { title: 'Recordings', save: 'Save this game', open: 'Watch a recording…', best: 'Watch the best game',
      play: 'Back to the game', bad: 'This recording cannot be watched: ',
      unreadable: (name, why) => 'The file ' + name + ' cannot be read (moved, changed or removed since it was chosen?): ' + why,
      tooLarge: (name, mb) => 'The file ' + name + ' is ' + mb + ' MB, more than gorimon reads (' + (MAX_SCRIPT_BYTES >> 20) +
        ' MB at most).' },
  };
  const recordingsButton = document.getElementById('recordings');
  let showRecordingItems = () => {};
  const recordingsMenu = document.getElementById('recordings-menu');
  const recordingFile = document.getElementById('recording-file');
  // From the first game that starts at `fromMs` or later (a hall of fame
  // entry's), or from its start.
  function watch(bytes, fromMs = 0) {
    const before = scriptBytes;
    scriptBytes = bytes;
    const error = module._page_watch(fromMs);
    if (error) scriptBytes = before;  // what played before plays on
    return error ? module.UTF8ToString(error) : null;
  }
  function offerRecordings(language) {
    const words = RECORDING_WORDS[language];
    const item = (name) => recordingsMenu.querySelector('[data-do="' + name + '"]');
    const status = recordingsMenu.querySelector('.status');
    recordingsButton.querySelector('.word').textContent = words.title;
    for (const name of ['save', 'open', 'best', 'play']) item(name).textContent = words[name];
    const close = () => {
      recordingsMenu.hidden = true;
      recordingsButton.setAttribute('aria-expanded', 'false');
    };
    // What went wrong, in the menu (opened for it: a file dropped on the
    // page has no menu open).
    const tell = (text) => {
      status.textContent = text;
      status.hidden = false;
      recordingsMenu.hidden = false;
      recordingsButton.setAttribute('aria-expanded', 'true');
    };
    const watchFrom = (bytes) => {
      const error = watch(bytes);
      if (error) {
        tell(words.bad + error);
        return;
      }
      status.hidden = true;
      close();
    };
    // Saving is the player's game's, going back is the watching's.
    showRecordingItems = (watching) => {
      item('save').hidden = watching;
      item('play').hidden = !watching;
    };
    // A file is read whole before it plays (the game reads from memory): one
    // too large, or one the browser cannot read (gone, changed, refused),
    // is said so.
    const watchFile = (file) => {
      if (file.size > MAX_SCRIPT_BYTES) {
        tell(words.tooLarge(file.name, Math.round(file.size / (1 << 20))));
        return;
      }
      file.arrayBuffer().then((b) => watchFrom(new Uint8Array(b)),
        (e) => tell(words.unreadable(file.name, (e && e.message) || String(e))));
    };
    recordingsButton.hidden = false;
    recordingsButton.addEventListener('click', () => {
      recordingsButton.blur();
      item('best').disabled = !fame.hasBest;
      status.hidden = true;
      fame.close();
      recordingsMenu.hidden = !recordingsMenu.hidden;
      recordingsButton.setAttribute('aria-expanded', String(!recordingsMenu.hidden));
    });
    item('save').addEventListener('click', () => {
      const stamp = new Date().toISOString().slice(0, 19).replace(/[-:]/g, '').replace('T', '-');
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([state.recording()], { type: 'text/plain' }));
      link.download = 'gorimon-' + stamp + '.txt';
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      close();
    });
    item('open').addEventListener('click', () => recordingFile.click());
    recordingFile.addEventListener('change', () => {
      const file = recordingFile.files[0];
      recordingFile.value = '';
      if (file) watchFile(file);
    });
    item('best').addEventListener('click', () =>
      fame.bestGame().then((text) => watchFrom(new TextEncoder().encode(text || '')), (e) => tell(words.bad + e.message)));
    item('play').addEventListener('click', () => {
      close();
      module._page_play_again();
    });
    // A recording dropped anywhere on the page is watched.
    addEventListener('dragover', (e) => e.preventDefault());
    addEventListener('drop', (e) => {
      e.preventDefault();
      const file = e.dataTransfer && e.dataTransfer.files[0];
      if (file) watchFile(file);
    });
  }

  // The service worker (sw.js) keeps this build for playing offline; asked
  // for once the game runs, so its copies come from the browser's cache.
  // A page that a worker already serves and that finds a new build said so:
  // the new build is installed while this one plays, and a reload shows it.
  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    const served = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.register('sw.js').then((registration) => {
      const installing = (worker) => {
        if (!worker || !served) return;
        const look = () => (worker.state === 'installed' || worker.state === 'activated') && offerUpdate();
        worker.addEventListener('statechange', look);
        look();
      };
      registration.addEventListener('updatefound', () => installing(registration.installing));
      installing(registration.installing);
    }, (e) => console.warn('gorimon: no offline copy: ' + e));
  }
  function offerUpdate() {
    if (state.updateReady) return;
    state.updateReady = true;
    const notice = document.getElementById('update');
    notice.querySelector('.words').textContent = words.update;
    const reload = notice.querySelector('[data-do="reload"]'), later = notice.querySelector('[data-do="later"]');
    reload.textContent = words.reload;
    later.textContent = '×';
    later.setAttribute('aria-label', words.later);
    later.title = words.later;
    reload.addEventListener('click', () => location.reload());
    later.addEventListener('click', () => (notice.hidden = true));
    notice.hidden = false;
  }

  // The page's own words, beside the game's (which come from the module).
  const WORDS = {
    ja: {
      help: 'あそびかた (F1)', sound: '音', soundOn: '音: オン', soundOff: '音: オフ', volume: '音量',
      mute: '音を消す (M)', unmute: '音を出す (M)', close: '閉じる',
      pause: '一時停止 (Esc)', resume: '再開 (Esc)', next: '次のゲーム (N)', play: '自分で遊ぶ (Enter)',
      speed: (n) => n + '倍速 (' + Math.log2(2 * n) + ')', hint: '画面をタップしてはじめる',
      update: '新しい版が届きました。', reload: '読み直す', later: 'あとで',
    },
    en: {
      help: 'How to play (F1)', sound: 'Sound', soundOn: 'Sound: on', soundOff: 'Sound: off', volume: 'Volume',
      mute: 'Sound off (M)', unmute: 'Sound on (M)', close: 'Close',
      pause: 'Pause (Esc)', resume: 'Go on (Esc)', next: 'Next game (N)', play: 'Play (Enter)',
      speed: (n) => n + ' times as fast (' + Math.log2(2 * n) + ')', hint: 'Tap the picture to start',
      update: 'A new version of the game is ready.', reload: 'Reload', later: 'Later',
    },
  };
  let words = WORDS.ja;

  // The keys the page's own controls take are theirs: a focused button's
  // Enter or Space presses it, the slider's arrows move it; neither reaches
  // the game (the game's key handler listens on the window, after this).
  document.addEventListener('keydown', (e) => {
    const t = e.target;
    if (!(t instanceof Element)) return;
    if (t.matches('input')) e.stopPropagation();
    else if (t.closest('button') && ['Enter', 'NumpadEnter', 'Space'].includes(e.code)) e.stopPropagation();
  });

  // A key press as the keyboard's own, for the buttons that stand for keys.
  function sendKey(code, key) {
    for (const type of ['keydown', 'keyup']) dispatchEvent(new KeyboardEvent(type, { code, key, bubbles: true, cancelable: true }));
  }

  // A panel that opens under the corner from its button, one at a time.
  function closeMenus() {
    for (const m of document.querySelectorAll('#recordings-menu, #sound-menu')) m.hidden = true;
    for (const b of document.querySelectorAll('#recordings, #sound')) b.setAttribute('aria-expanded', 'false');
  }
  function panel(button, menu, onOpen) {
    button.addEventListener('click', () => {
      button.blur();
      const open = menu.hidden;
      closeMenus();
      if (fame) fame.close();
      if (open && onOpen) onOpen();
      menu.hidden = !open;
      button.setAttribute('aria-expanded', String(open));
    });
  }

  // Sound: the button opens the sound's panel, its switch and volume; M and
  // - + do the same from the keyboard. The level is the game's to keep.
  const soundButton = document.getElementById('sound'), soundMenu = document.getElementById('sound-menu');
  const muteButton = document.getElementById('mute'), volumeInput = document.getElementById('volume');
  function offerSound() {
    soundButton.hidden = false;
    document.getElementById('volume-label').textContent = words.volume;
    panel(soundButton, soundMenu);
    muteButton.addEventListener('click', () => module._page_set_sound(state.sound.muted ? 0 : 1, state.sound.volume));
    volumeInput.addEventListener('input', () => module._page_set_sound(0, Number(volumeInput.value)));
  }
  function showSound(muted, level, g) {
    state.sound = { muted: !!muted, volume: level, gain: g };
    setGain(g);
    const name = (muted ? words.soundOff : words.soundOn) + (muted ? '' : ', ' + words.volume + ' ' + level + '%');
    soundButton.setAttribute('aria-label', name);
    soundButton.title = name;
    soundButton.classList.toggle('muted', !!muted || level === 0);
    muteButton.setAttribute('aria-pressed', String(!!muted));
    muteButton.textContent = muted ? words.unmute : words.mute;
    volumeInput.value = String(level);
    volumeInput.setAttribute('aria-valuetext', level + '%');
  }

  // How to play: the game's card, in HTML over the paused game; the items'
  // pictures from the game's own sheet.
  const card = document.getElementById('card'), helpButton = document.getElementById('help');
  function offerCard() {
    const c = JSON.parse(module.UTF8ToString(module._page_card()));
    card.querySelector('h2').textContent = c.title;
    card.querySelector('.rules').replaceChildren(...c.rules.map((r) => Object.assign(document.createElement('li'), { textContent: r })));
    const at = module._page_items_picture();
    const sheet = new ImageData(new Uint8ClampedArray(module.HEAPU8.slice(at, at + 256 * 32 * 4).buffer), 256, 32);
    card.querySelector('.items').replaceChildren(...c.items.map((item, i) => {
      const li = document.createElement('li');
      const picture = Object.assign(document.createElement('canvas'), { width: 32, height: 32 });
      picture.getContext('2d').putImageData(sheet, -32 * i, 0, 32 * i, 0, 32, 32);
      picture.setAttribute('aria-hidden', 'true');
      const name = Object.assign(document.createElement('b'), { textContent: item.name });
      li.append(picture, name, Object.assign(document.createElement('span'), { textContent: item.gloss }));
      return li;
    }));
    card.querySelector('.keys').replaceChildren(...c.keys.map((k) => Object.assign(document.createElement('p'), { textContent: k })));
    const close = card.querySelector('.close');
    close.textContent = words.close;
    close.title = c.close;
    close.addEventListener('click', () => module._page_command(COMMAND.help));
    helpButton.setAttribute('aria-label', words.help);
    helpButton.title = words.help;
    helpButton.hidden = false;
    helpButton.addEventListener('click', () => {
      helpButton.blur();
      module._page_command(COMMAND.help);
    });
  }

  // The watching's badge: what it is doing at which speed (the game's
  // words), its speeds, pause and next game; once it has ended, play.
  const watching = document.getElementById('watching');
  function offerWatching() {
    const button = (name) => watching.querySelector('[data-do="' + name + '"]');
    for (const b of watching.querySelectorAll('[data-speed]')) {
      const n = Number(b.dataset.speed);
      b.title = words.speed(n);
      b.addEventListener('click', () => module._page_command(COMMAND['speed' + n]));
    }
    button('next').textContent = words.next;
    button('next').addEventListener('click', () => module._page_command(COMMAND.nextGame));
    button('pause').addEventListener('click', () => sendKey('Escape', 'Escape'));
    button('play').textContent = words.play;
    button('play').addEventListener('click', () => sendKey('Enter', 'Enter'));
    for (const b of watching.querySelectorAll('button')) b.addEventListener('click', () => b.blur());
  }

  // What the game says goes over the picture.
  const note = document.getElementById('note'), hint = document.getElementById('hint');
  function showOverlay(watch, speed, badge, noteWords, cardUp, menuWaiting) {
    const was = state.overlay;
    state.overlay = { watch, speed, badge, note: noteWords, card: !!cardUp, menuWaiting: !!menuWaiting };
    watching.hidden = watch === WATCH.none;
    if (watch !== WATCH.none) {
      watching.querySelector('.state').textContent = badge;
      const ended = watch === WATCH.ended;
      for (const b of watching.querySelectorAll('[data-speed], [data-do="next"], [data-do="pause"]')) b.hidden = ended;
      watching.querySelector('[data-do="play"]').hidden = !ended;
      for (const b of watching.querySelectorAll('[data-speed]')) b.setAttribute('aria-pressed', String(Number(b.dataset.speed) === speed));
      const pause = watching.querySelector('[data-do="pause"]');
      pause.textContent = watch === WATCH.paused ? words.resume : words.pause;
    }
    if (!was || (was.watch === WATCH.none) !== (watch === WATCH.none)) showRecordingItems(watch !== WATCH.none);
    note.textContent = noteWords;
    note.hidden = noteWords === '';
    hint.textContent = words.hint;
    hint.hidden = !menuWaiting || watch !== WATCH.none;  // on a touch screen only (style.css)
    if (!!cardUp !== !card.hidden) {
      card.hidden = !cardUp;
      if (cardUp) card.querySelector('.close').focus({ preventScroll: true });
      else if (card.contains(document.activeElement)) document.activeElement.blur();
    }
  }

  languageButton.addEventListener('click', () => languageButton.blur());
  fullscreenButton.addEventListener('click', () => {
    fullscreenButton.blur();
    toggleFullscreen();
  });
  start().catch((e) => fail('The game stopped: ' + e));
})();
