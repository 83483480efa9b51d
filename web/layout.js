// Where everything goes on the screen, decided before the page is first laid
// out (this script runs in <head>), so nothing ever shifts: the picture, the
// corner's buttons (recordings, hall of fame, how to play, sound, language, fullscreen) in
// the top right, and on a touch screen the direction pad and the ENTER /
// SPACE / ESC buttons (web/touch.js), and room for a line of hints beside
// them. Positions reach style.css as custom properties on <html>.
//
// On a touch screen every control is at least 48 x 48 CSS pixels (the
// corner's buttons in three rows, each arrow of the pad), and a tablet's pad
// is no smaller than a phone's.
//
// The picture: a whole factor of device pixels as long as that shows it at
// least at its own size (640 x 480 CSS pixels), as on a desktop; smaller than
// that (a phone's dense screen, a small window), and always beside the touch
// controls (a screen held in the hands, whose pixels are small), the largest
// size that fits, still drawn nearest neighbour. It is never cropped, and
// nothing covers it: the corner buttons take a margin or a strip of their
// own, and the touch controls go beside the picture or below it, whichever
// leaves it larger (beside on a phone held sideways, below when upright).
'use strict';

(function () {
  const W = 640, H = 480;
  const EDGE = 4;  // the corner buttons' margin
  // The corner's buttons: in a row of 32 pixels at a desk (recordings 96,
  // hall of fame, help, sound 32, language 64, fullscreen 32, 4 apart); for
  // fingers, 48 pixels each: beside the picture (a column of its own) three
  // rows of three (recordings and hall of fame; help, sound and language;
  // fullscreen), above it two rows of four, which leave the touch keys
  // under the corner their room.
  const BAR = {
    desk: { w: 96 + 32 + 32 + 32 + 64 + 32 + 5 * 4, h: 32 },
    beside: { w: 3 * 48 + 2 * 4, h: 3 * 48 + 2 * 4 },
    below: { w: 4 * 48 + 3 * 4, h: 2 * 48 + 4 },
  };
  const cornerOf = (shape) => {
    const bar = BAR[shape];
    return { w: bar.w + 2 * EDGE, h: bar.h + 2 * EDGE };
  };
  const GAP = 8;
  // The pad: three arrows across and 2 pixels between, each at least 48.
  const PAD_MIN = 3 * 48 + 2 * 2, PAD_TABLET = 184, PAD_MAX = 200;
  const BUTTON_W_MAX = 180, BUTTON_H_MIN = 48, BUTTON_H_MAX = 64;
  // A tablet (whose shorter side has 600 pixels or more) gets a tablet's pad.
  const padWanted = (vw, vh) => (Math.min(vw, vh) >= 600 ? PAD_TABLET : PAD_MIN);
  const HINT_MIN = 24;  // the hint's line needs this much height
  const root = document.documentElement;

  // The picture's size in CSS pixels in a space of w x h CSS pixels.
  function pictureSize(w, h, ratio, touch) {
    const fit = Math.max(0, Math.min((w * ratio) / W, (h * ratio) / H));  // device pixels a game pixel
    const whole = Math.floor(fit);
    const f = !touch && whole >= 1 && whole >= ratio ? whole : fit;
    return { w: Math.floor(W * f) / ratio, h: Math.floor(H * f) / ratio };
  }

  const overlaps = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

  // The picture in the area (x, y, w, h) of a vw-wide viewport, centred, or
  // at the area's top (`top`), clear of the corner buttons: moved down or
  // left into the free space if it can be, made smaller if it must.
  function placePicture(area, vw, ratio, touch, top, shape) {
    const { w: CORNER_W, h: CORNER_H } = cornerOf(shape);
    const corner = { x: vw - CORNER_W, y: 0, w: CORNER_W, h: CORNER_H };
    const at = (a) => {
      const s = pictureSize(a.w, a.h, ratio, touch);
      return { x: a.x + (a.w - s.w) / 2, y: top ? a.y : a.y + (a.h - s.h) / 2, w: s.w, h: s.h };
    };
    const p = at(area);
    if (!overlaps(p, corner)) return p;
    if (area.y + area.h - p.h >= CORNER_H) return { ...p, y: Math.max(p.y, CORNER_H) };
    if (vw - CORNER_W - p.w >= area.x) return { ...p, x: Math.min(p.x, vw - CORNER_W - p.w) };
    const below = at({ x: area.x, y: CORNER_H, w: area.w, h: area.y + area.h - CORNER_H });
    const beside = at({ x: area.x, y: area.y, w: vw - CORNER_W - area.x, h: area.h });
    return below.w >= beside.w ? below : beside;
  }

  // Every box for a viewport of vw x vh CSS pixels at `ratio` device pixels a
  // CSS pixel, with or without the touch controls.
  function place(vw, vh, ratio, touch) {
    if (!touch) return { picture: placePicture({ x: 0, y: 0, w: vw, h: vh }, vw, ratio, false, false, 'desk'), controls: null };
    const { w: CORNER_W, h: CORNER_H } = cornerOf('beside');
    // Beside: the pad on the left, the buttons on the right under the
    // corner. A tablet's columns are wide enough for a tablet's pad.
    const side = (() => {
      const column = Math.max(padWanted(vw, vh) + 2 * GAP, CORNER_W);
      const picture = placePicture({ x: column, y: 0, w: Math.max(0, vw - 2 * column), h: vh }, vw, ratio, true, false, 'beside');
      const left = picture.x, right = vw - picture.x - picture.w;
      const pad = Math.max(0, Math.min(left - 2 * GAP, vh - 2 * GAP, PAD_MAX));
      const bw = Math.max(0, Math.min(right - 2 * GAP, BUTTON_W_MAX));
      const bh = Math.max(0, Math.min(BUTTON_H_MAX, (vh - CORNER_H - 4 * GAP) / 3));
      const padBox = { x: (left - pad) / 2, y: (vh - pad) / 2, w: pad, h: pad };
      return {
        picture, layout: 'beside', pad: padBox,
        keys: { x: vw - right / 2 - bw / 2, y: CORNER_H + (vh - CORNER_H - 3 * bh - 2 * GAP) / 2, w: bw, h: 3 * bh + 2 * GAP },
        hint: { x: GAP, y: GAP, w: Math.max(0, left - 2 * GAP), h: Math.max(0, padBox.y - 2 * GAP) },  // above the pad
      };
    })();
    // Below: the picture at the top, the pad and the buttons under it.
    const under = (() => {
      const row = Math.max(padWanted(vw, vh) + 2 * GAP, 3 * BUTTON_H_MIN + 4 * GAP);
      const picture = placePicture({ x: 0, y: 0, w: vw, h: Math.max(0, vh - row) }, vw, ratio, true, true, 'below');
      const top = picture.y + picture.h, room = vh - top;
      const pad = Math.max(0, Math.min(room - 2 * GAP, vw / 2 - 3 * GAP, PAD_MAX));
      const bw = Math.max(0, Math.min(vw / 2 - 3 * GAP, BUTTON_W_MAX));
      const bh = Math.max(0, Math.min(BUTTON_H_MAX, (room - 4 * GAP) / 3));
      const padBox = { x: 2 * GAP, y: top + (room - pad) / 2, w: pad, h: pad };
      const keys = { x: vw - 2 * GAP - bw, y: top + (room - 3 * bh - 2 * GAP) / 2, w: bw, h: 3 * bh + 2 * GAP };
      // The hint above them, or between them when that leaves more room.
      const above = { x: GAP, y: top, w: vw - 2 * GAP, h: Math.max(0, Math.min(padBox.y, keys.y) - top) };
      const between = { x: padBox.x + pad + GAP, y: top, w: Math.max(0, keys.x - padBox.x - pad - 2 * GAP), h: room };
      return { picture, layout: 'below', pad: padBox, keys, hint: Math.min(above.w, 4 * above.h) >= Math.min(between.w, 4 * between.h) ? above : between };
    })();
    const area = (l) => l.picture.w * l.picture.h;
    const chosen = area(side) > area(under) || (area(side) === area(under) && vw > vh) ? side : under;
    return { picture: chosen.picture, controls: chosen };
  }

  // Device pixel edges, so whole factors stay crisp.
  const snap = (v, ratio) => Math.round(v * ratio) / ratio + 'px';

  let touch = false;
  function update() {
    const ratio = window.devicePixelRatio || 1;
    const boxes = place(innerWidth, innerHeight, ratio, touch);
    const set = (name, box) => {
      for (const k of ['x', 'y', 'w', 'h']) root.style.setProperty('--' + name + '-' + k, snap(box[k], ratio));
    };
    set('picture', boxes.picture);
    if (boxes.controls) {
      set('pad', boxes.controls.pad);
      set('keys', boxes.controls.keys);
      set('hint', boxes.controls.hint);
      root.dataset.controls = boxes.controls.layout;
      root.classList.toggle('hint-room', boxes.controls.hint.h >= HINT_MIN && boxes.controls.hint.w >= 4 * HINT_MIN);
    } else {
      delete root.dataset.controls;
      root.classList.remove('hint-room');
    }
  }

  // The language, as web/page.js chooses it (?lang=, else the one kept,
  // else Japanese), known here already so that nothing is relabelled later.
  const params = new URLSearchParams(location.search);
  let language = params.get('lang');
  if (language !== 'ja' && language !== 'en' && !params.has('replay')) {
    try {
      language = localStorage.getItem('gorimon.lang');
    } catch (e) {}
  }
  root.lang = language === 'en' ? 'en' : 'ja';

  window.gorimonLayout = {
    place,
    update,
    get touch() {
      return touch;
    },
    // Shows or hides the touch controls (web/touch.js).
    showControls(on) {
      if (on === touch) return;
      touch = on;
      root.classList.toggle('touch', on);
      update();
    },
  };
  // A phone or a tablet shows its controls from the start; replay mode takes
  // no input.
  if (!params.has('replay') && window.matchMedia && matchMedia('(pointer: coarse)').matches) {
    touch = true;
    root.classList.add('touch');
  }
  update();
  addEventListener('resize', update);
})();
