// The page around the game: loads the WebAssembly and the glyph file, shows
// a plain message when something is missing, plays the cues through Web
// Audio, polls gamepads while one is connected, toggles fullscreen, switches
// the language and keeps the site for playing offline. Keys, focus, timers
// and the high score are the page host's (src/host/page_host.cpp); where the
// canvas goes, web/layout.js; the touch controls, web/touch.js.
//
// The language: index.html?lang=en (or ja), else the one chosen last in
// this browser, else Japanese; a choice is remembered in localStorage.
//
// index.html?replay=SCRIPT runs a replay script on a virtual clock instead
// of the game: window.gorimon then holds the trace and the picture of every
// `shot` line (tests compare them with the Linux build). It takes ?lang=
// too, and like replay mode it never reads or writes the browser's storage.
'use strict';

(function () {
  const W = 640, H = 480;
  const CUES = ['2.wav', '3.wav', '4.wav', '5.wav', '6.wav'];
  const canvas = document.getElementById('screen');
  const message = document.getElementById('message');
  const fullscreenButton = document.getElementById('fullscreen');
  const languageButton = document.getElementById('language');
  const LANGUAGES = { ja: '日本語', en: 'English' };
  const LANGUAGE_KEY = 'gorimon.lang';
  const params = new URLSearchParams(location.search);
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(W, H);
  const state = (window.gorimon = {
    started: false, failed: null, firstFrameMs: null, frames: 0,
    shots: {}, trace: null, replayStatus: null, replayMessage: null,
    cuesHeard: [], cuesSilent: 0,
    shotBase64(name) {
      const data = state.shots[name];
      let s = '';
      for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return btoa(s);
    },
  });

  function fail(text) {
    state.failed = text;
    canvas.hidden = true;
    fullscreenButton.hidden = true;
    languageButton.hidden = true;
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

  function present(rgba) {
    image.data.set(rgba);
    context.putImageData(image, 0, 0);
    state.frames++;
    if (state.firstFrameMs === null) state.firstFrameMs = performance.now();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
  }

  // Sound: the cues are decoded once, offline; they play only after the
  // first key press or click, when the browser allows it. One voice.
  const cues = new Map();
  let audio = null, voice = null;
  function loadCues() {
    let decoder;
    try {
      decoder = new OfflineAudioContext(1, 1, 44100);
    } catch (e) {
      return;  // no Web Audio: the game is silent
    }
    for (const name of CUES) {
      fetch(name)
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))))
        .then((bytes) => decoder.decodeAudioData(bytes))
        .then((buffer) => cues.set(name, buffer), () => {});  // a broken cue stays silent
    }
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

  // Gamepads: polled only while one is connected.
  let module = null, padTimer = 0, lastPad = '';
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

  async function fetchBytes(url) {
    const r = await fetch(url);
    if (!r.ok) throw new Error(url + ': ' + r.status + ' ' + r.statusText);
    return r.arrayBuffer();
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
    if (typeof createGorimon !== 'function') {
      fail('The game could not be loaded (gorimon.js is missing). Reload the page to try again.');
      return;
    }
    let replay, glyphs, wasm, script = null, language = 'ja';
    try {
      replay = replayUrl();
      language = chooseLanguage(replay !== null);
      [glyphs, wasm, script] = await Promise.all([
        fetchBytes('gorimon.glyphs'),
        fetchBytes('gorimon.wasm'),
        replay ? fetchBytes(replay.href) : null,
      ]);
    } catch (e) {
      fail('The game could not be loaded (' + e.message + '). Reload the page to try again.');
      return;
    }
    if (!replay) loadCues();
    try {
      module = await createGorimon({
        wasmBinary: wasm,
        printErr: (text) => console.warn(text),
        onAbort: (what) => fail('The game stopped: ' + what),
        gorimonPresent: present,
        gorimonPlayCue: playCue,
        gorimonToggleFullscreen: toggleFullscreen,
        gorimonShot: (path) => {
          state.shots[path] = new Uint8Array(context.getImageData(0, 0, W, H).data);
        },
        gorimonReplayDone: (trace, status, text) => {
          state.trace = trace;
          state.replayMessage = text;
          state.replayStatus = status;
        },
      });
    } catch (e) {
      console.warn(String(e));
      fail('The game could not start (gorimon.wasm is damaged or cannot run in this browser). Reload the page to try again.');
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
      const text = new TextDecoder().decode(script);
      const length = module.lengthBytesUTF8(text) + 1;
      const p = module._malloc(length);
      module.stringToUTF8(text, p, length);
      module._page_replay(p);
      module._free(p);
      return;
    }
    addEventListener('keydown', unlockAudio, true);
    addEventListener('pointerdown', unlockAudio, true);
    addEventListener('gamepadconnected', () => {
      unlockAudio();
      if (!padTimer) pollPads();
    });
    addEventListener('blur', () => {
      lastPad = '';
    });
    // The high score is saved as the page is left, or hidden (a hidden page
    // may be closed without another word).
    addEventListener('pagehide', () => module._page_leaving());
    document.addEventListener('visibilitychange', () => document.hidden && module._page_leaving());
    showLanguageSwitch(language);
    module._page_play();
    keepOffline();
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
