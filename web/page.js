// The page around the game: loads the WebAssembly and the glyph file, shows
// a plain message when something is missing, plays the cues through Web
// Audio, polls gamepads while one is connected, toggles fullscreen, switches
// the language and keeps the site for playing offline. Keys, focus, timers
// and the high score are the page host's (src/host/page_host.cpp); where the
// canvas goes, web/layout.js; the touch controls, web/touch.js.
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
  const BEST_GAME_KEY = 'gorimon.bestGame';
  const state = (window.gorimon = {
    started: false, failed: null, firstFrameMs: null, frames: 0,
    shots: {}, trace: null, traceCut: false, replayStatus: null, replayMessage: null,
    // The live game: its recording and (with ?trace) its trace so far; a
    // recording watched in its place.
    recording: () => (module ? module.UTF8ToString(module._page_recording()) : ''),
    liveTrace: () => (module ? module.UTF8ToString(module._page_live_trace()) : ''),
    watch: (text) => watch(new TextEncoder().encode(text)),
    cuesHeard: [], cuesSilent: 0,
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
    document.getElementById('recordings').hidden = true;
    document.getElementById('recordings-menu').hidden = true;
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
  let audio = null, voice = null;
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
    audio.suspend();  // the audio thread sleeps between cues
  }
  function playCue(name) {
    const buffer = cues.get(name);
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
    v.connect(audio.destination);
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
      gorimonToggleFullscreen: toggleFullscreen,
      gorimonShot: (path) => {
        state.shots[path] = new Uint8Array(context.getImageData(0, 0, W, H).data);
      },
      gorimonTrace: keepTrace,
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
    module._page_play(params.has('trace') ? 1 : 0);
    offerRecordings(language);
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
  const recordingsMenu = document.getElementById('recordings-menu');
  const recordingFile = document.getElementById('recording-file');
  function watch(bytes) {
    const before = scriptBytes;
    scriptBytes = bytes;
    const error = module._page_watch();
    if (error) scriptBytes = before;  // what played before plays on
    return error ? module.UTF8ToString(error) : null;
  }
  function offerRecordings(language) {
    const words = RECORDING_WORDS[language];
    const item = (name) => recordingsMenu.querySelector('[data-do="' + name + '"]');
    const status = recordingsMenu.querySelector('.status');
    recordingsButton.title = words.title;
    recordingsButton.setAttribute('aria-label', words.title);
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
      item('save').hidden = true;
      item('play').hidden = false;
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
      item('best').disabled = !storageGet(BEST_GAME_KEY);
      status.hidden = true;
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
    item('best').addEventListener('click', () => watchFrom(new TextEncoder().encode(storageGet(BEST_GAME_KEY) || '')));
    item('play').addEventListener('click', () => location.reload());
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
  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('gorimon: no offline copy: ' + e));
  }

  languageButton.addEventListener('click', () => languageButton.blur());
  fullscreenButton.addEventListener('click', () => {
    fullscreenButton.blur();
    toggleFullscreen();
  });
  start().catch((e) => fail('The game stopped: ' + e));
})();
