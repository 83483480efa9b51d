// The touch controls: a finger plays as the keyboard does. The pad holds an
// arrow key while a finger is on it (the direction follows the finger, from
// the pad's centre; lifting it lets go), ENTER, SPACE and ESC press their
// keys, and a tap on the picture is ENTER. Each finger is followed on its own,
// so a direction and ESC work together. They reach the game as the keys'
// own events, so the page host needs nothing of its own for them.
//
// The controls show from the start on a phone or a tablet (web/layout.js),
// and on the first touch anywhere else; a real key press puts them away
// again, for the picture's sake. The labels follow the page's language.
'use strict';

(function () {
  const root = document.documentElement;
  const layout = window.gorimonLayout;
  const canvas = document.getElementById('screen');
  const pad = document.getElementById('pad');
  const keys = document.getElementById('keys');
  const heading = document.getElementById('heading');
  const fullscreen = document.getElementById('fullscreen');
  const KEY_NAMES = { ArrowUp: 'ArrowUp', ArrowDown: 'ArrowDown', ArrowLeft: 'ArrowLeft', ArrowRight: 'ArrowRight',
    Enter: 'Enter', Space: ' ', Escape: 'Escape' };
  const GAME_KEYS = new Set([...Object.keys(KEY_NAMES), 'Numpad2', 'Numpad4', 'Numpad6', 'Numpad8', 'NumpadEnter',
    'KeyW', 'KeyA', 'KeyS', 'KeyD']);
  const TEXTS = {
    ja: {
      name: 'ごりもんのラーメン屋',
      picture: 'ごりもんのラーメン屋のゲーム画面。矢印キー（W A S D も）か画面の方向パッドで歩き、Enterで始め（画面をタップしても始まります）、Spaceで遊び方、Escで一時停止、F1でルールを見ます。',
      pad: '方向パッド', keys: 'ゲームのキー',
      ArrowUp: '上', ArrowDown: '下', ArrowLeft: '左', ArrowRight: '右',
      Enter: 'はじめる', Space: 'あそびかた', Escape: 'ポーズ',
      fullscreen: '全画面', fullscreenTitle: '全画面 (F11)',
    },
    en: {
      name: "Gorimon's Ramen Shop",
      picture: "Gorimon's Ramen Shop, the game's screen. Walk with the arrow keys (or W A S D) or the on-screen pad; Enter starts (so does a tap on the screen), Space shows how to play, Esc pauses, F1 shows the rules.",
      pad: 'Direction pad', keys: "The game's keys",
      ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
      Enter: 'Start', Space: 'How to play', Escape: 'Pause',
      fullscreen: 'Fullscreen', fullscreenTitle: 'Fullscreen (F11)',
    },
  };

  function label() {
    const t = TEXTS[root.lang] || TEXTS.ja;
    heading.textContent = t.name;
    canvas.setAttribute('aria-label', t.picture);
    pad.setAttribute('aria-label', t.pad);
    keys.setAttribute('aria-label', t.keys);
    for (const b of pad.querySelectorAll('button')) b.setAttribute('aria-label', t[b.dataset.code]);
    for (const b of keys.querySelectorAll('button')) b.querySelector('.what').textContent = t[b.dataset.code];
    fullscreen.setAttribute('aria-label', t.fullscreen);
    fullscreen.title = t.fullscreenTitle;
  }
  label();
  new MutationObserver(label).observe(root, { attributes: true, attributeFilter: ['lang'] });

  function send(type, code) {
    window.dispatchEvent(new KeyboardEvent(type, { code, key: KEY_NAMES[code], bubbles: true, cancelable: true }));
  }

  // Fingers on the controls: pointer id -> the key it holds (null: none yet).
  const held = new Map();
  const lit = (code, on) => {
    const b = document.querySelector('#controls [data-code="' + code + '"]');
    if (b) b.classList.toggle('down', on);
  };
  function hold(id, code) {
    const was = held.get(id);
    if (was === code) return;
    if (was) {
      send('keyup', was);
      lit(was, false);
    }
    held.set(id, code);
    if (code) {
      send('keydown', code);
      lit(code, true);
    }
  }
  function release(id) {
    if (!held.has(id)) return;
    hold(id, null);
    held.delete(id);
  }
  const releaseAll = () => [...held.keys()].forEach(release);

  // The pad's direction under a finger: the nearer axis, nothing near the centre.
  function aim(e) {
    const r = pad.getBoundingClientRect();
    const dx = e.clientX - (r.left + r.width / 2), dy = e.clientY - (r.top + r.height / 2);
    if (Math.hypot(dx, dy) < r.width * 0.12) return null;
    if (Math.abs(dx) > Math.abs(dy)) return dx < 0 ? 'ArrowLeft' : 'ArrowRight';
    return dy < 0 ? 'ArrowUp' : 'ArrowDown';
  }

  function follow(element, onDown, onMove) {
    element.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      element.setPointerCapture(e.pointerId);
      onDown(e);
    });
    if (onMove) element.addEventListener('pointermove', (e) => held.has(e.pointerId) && onMove(e));
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
      element.addEventListener(type, (e) => release(e.pointerId));
  }
  follow(pad, (e) => hold(e.pointerId, aim(e)), (e) => hold(e.pointerId, aim(e)));
  follow(keys, (e) => {
    const b = e.target.closest('button');
    if (b) hold(e.pointerId, b.dataset.code);
  });
  // A tap on the picture is ENTER (nothing outside a menu, as the key).
  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse' || !layout.touch) return;
    send('keydown', 'Enter');
    send('keyup', 'Enter');
  });

  // No long-press menu, and no page gesture starts on the controls or the
  // picture (for browsers that still scroll a touch-action: none page).
  for (const element of [pad, keys, canvas]) {
    element.addEventListener('contextmenu', (e) => e.preventDefault());
    element.addEventListener('touchstart', (e) => e.preventDefault(), { passive: false });
  }

  if (new URLSearchParams(location.search).has('replay')) return;  // replay mode takes no input
  addEventListener('pointerdown', (e) => e.pointerType === 'touch' && layout.showControls(true), true);
  addEventListener('keydown', (e) => {
    if (e.isTrusted && GAME_KEYS.has(e.code) && layout.touch) {
      releaseAll();
      layout.showControls(false);
    }
  }, true);
  addEventListener('blur', releaseAll);
})();
