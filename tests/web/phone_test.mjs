// The page on phones and tablets, in Debian's Chromium with a phone's
// profile (touch, 3 device pixels a CSS pixel):
//   node phone_test.mjs SITE-FOLDER LINUX-GORIMON
// Plays with the touch controls in both orientations, turning the phone
// mid-game; checks that nothing shifts, scrolls or zooms, that no box covers
// the picture at any window size, and axe-core's verdict in both languages.
// GORIMON_SCREENSHOTS=folder keeps screenshots of what it saw.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { canvasRgb, countColour, launch, PATIENCE, readPng, serve, sleep, waitFor, waitForCount } from './lib.mjs';

const [site, linux] = process.argv.slice(2).map((p) => path.resolve(p));
const here = path.dirname(fileURLToPath(import.meta.url));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'gorimon-phone-test-'));
const shots = process.env.GORIMON_SCREENSHOTS;
let passed = 0, failed = 0;

function check(ok, what) {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

const RGB = (c) => [c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff];  // the game's 0x00BBGGRR
const MENU_ENTER = RGB(0x0088cc), INTRO_BACKGROUND = RGB(0xffa020), PLAY_BACKGROUND = RGB(0xffa010);
const PAUSE_TEXT = RGB(0x0000ff), TUTORIAL_BACKGROUND = RGB(0x80ff00);
const PAUSE_BOX = [180, 100, 470, 160];
const START_CELL = [304, 224, 336, 256];  // the old man's 32 x 32 at (36, 26)
const PORTRAIT = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const LANDSCAPE = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };

function region(rgb, [x0, y0, x1, y1]) {
  const out = [];
  for (let y = y0; y < y1; y++) out.push(rgb.subarray((y * 640 + x0) * 3, (y * 640 + x1) * 3));
  return Buffer.concat(out);
}

// The floor under the old man's start cell once he has stepped off it, from
// the Linux build.
function startFloor() {
  const file = path.join(work, 'script.txt');
  fs.writeFileSync(file, '6200 key Enter\n11600 down Right\n12600 shot start.png\n12700 end\n');
  execFileSync(linux, ['--replay', file], { cwd: work });
  return region(readPng(path.join(work, 'start.png')).rgb, START_CELL);
}

// Every box the page lays out, in CSS pixels, and the viewport.
function boxes(page) {
  return page.evaluate(() => {
    const box = (sel) => {
      const e = document.querySelector(sel);
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return r.width > 0 && r.height > 0 ? { x: r.left, y: r.top, w: r.width, h: r.height } : null;
    };
    return {
      vw: innerWidth, vh: innerHeight, ratio: devicePixelRatio, layout: document.documentElement.dataset.controls || 'none',
      picture: box('#screen'), pad: box('#pad'), keys: box('#keys'), language: box('#language'), fullscreen: box('#fullscreen'),
    };
  });
}
const overlap = (a, b) => a && b && a.x < b.x + b.w - 0.01 && b.x < a.x + a.w - 0.01 && a.y < b.y + b.h - 0.01 && b.y < a.y + a.h - 0.01;
const inside = (a, b) => a.x >= -0.01 && a.y >= -0.01 && a.x + a.w <= b.vw + 0.01 && a.y + a.h <= b.vh + 0.01;
const share = (b) => (b.picture.w * b.picture.h) / (b.vw * b.vh);

// Nothing covers the picture, nothing leaves the screen, the controls are
// there when they should be: the faults, or [].
function layoutFaults(b, touch) {
  const faults = [];
  if (!b.picture) return ['no picture'];
  const others = { pad: b.pad, keys: b.keys, language: b.language, fullscreen: b.fullscreen };
  for (const [name, box] of Object.entries(others)) {
    if (!box) {
      if (name === 'fullscreen' || name === 'language' || touch) faults.push(name + ' missing');
      continue;
    }
    if (!touch && (name === 'pad' || name === 'keys')) faults.push(name + ' shown without touch');
    if (overlap(box, b.picture)) faults.push(name + ' covers the picture');
    if (!inside(box, b)) faults.push(name + ' off the screen');
    for (const [other, o] of Object.entries(others)) if (other > name && overlap(box, o)) faults.push(name + ' covers ' + other);
  }
  if (!inside(b.picture, b)) faults.push('the picture is cropped');
  if (Math.abs((b.picture.w * 3) / 4 - b.picture.h) > 1) faults.push('the picture is not 4:3');
  if (touch && (b.pad.w < 100 || b.keys.h < 3 * 40)) faults.push('controls too small for a thumb');
  return faults;
}

// The sum of the layout shifts that no input caused.
const SHIFTS = () => {
  window.layoutShift = 0;
  window.shifted = [];  // what moved, for the failure's message
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) {
      if (e.hadRecentInput) continue;
      window.layoutShift += e.value;
      for (const s of e.sources || []) {
        const n = s.node;
        const name = !n ? '?' : n.id ? '#' + n.id : n.nodeName + (n.className ? '.' + n.className : '');
        window.shifted.push(name + ' ' + JSON.stringify(s.previousRect) + ' -> ' + JSON.stringify(s.currentRect));
      }
    }
  }).observe({ type: 'layout-shift', buffered: true });
};

// Finger helpers: the centre of an element, or a point of the pad.
async function centre(page, selector) {
  const r = await page.$eval(selector, (e) => {
    const b = e.getBoundingClientRect();
    return [b.left + b.width / 2, b.top + b.height / 2];
  });
  return { x: r[0], y: r[1] };
}
async function padPoint(page, dx, dy) {
  const r = await page.$eval('#pad', (e) => {
    const b = e.getBoundingClientRect();
    return [b.left, b.top, b.width, b.height];
  });
  return { x: r[0] + r[2] * (0.5 + dx), y: r[1] + r[3] * (0.5 + dy) };
}
// After a resize: the page has had its resize event and laid out again.
const settled = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

const KEY = (code) => `#keys [data-code="${code}"]`;
async function tap(page, selector) {
  const p = await centre(page, selector);
  await page.touchscreen.tap(p.x, p.y);
}

async function openPhone(browser, origin, viewport, query = '') {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.evaluateOnNewDocument(SHIFTS);
  await page.setViewport(viewport);
  await page.goto(origin + '/' + query);
  await waitFor(page, () => window.gorimon && window.gorimon.started && !document.getElementById('language').hidden, 10000);
  return { page, errors };
}

async function screenshot(page, name) {
  if (shots) {
    fs.mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: path.join(shots, name + '.png') });
  }
}

// The keys the controls type, as the page host sees them.
const LOG_KEYS = () => {
  window.keyLog = [];
  for (const type of ['keydown', 'keyup']) addEventListener(type, (e) => window.keyLog.push(type + ' ' + e.code));
};
const keyLog = (page) => page.evaluate(() => window.keyLog.splice(0));

const { server, origin } = await serve(site, here);
const { browser, close } = await launch();
try {
  const floor = startFloor();

  // 1. Upright: the controls below the picture from the start; played with
  // the fingers only: ENTER starts, the pad walks, sliding turns, ESC
  // pauses while a finger holds a direction.
  {
    const { page, errors } = await openPhone(browser, origin, PORTRAIT);
    let b = await boxes(page);
    check(b.layout === 'below' && layoutFaults(b, true).length === 0,
      `upright: the controls below the picture, covering nothing: ${b.layout} ${layoutFaults(b, true).join(', ')}`);
    check(b.picture.w === 390 && share(b) > 0.34, `the picture fills the phone's width: ${b.picture.w} x ${b.picture.h}, ${(100 * share(b)).toFixed(1)} %`);
    const labels = await page.$$eval('#keys button', (bs) => bs.map((x) => x.textContent));
    check(JSON.stringify(labels) === JSON.stringify(['ENTERはじめる', 'SPACEあそびかた', 'ESCポーズ']), 'the keys are labelled in Japanese: ' + labels);
    check(await waitForCount(page, MENU_ENTER, [380, 370, 640, 410], (n) => n > 0, 12000), 'the menu appears');
    await screenshot(page, 'phone-portrait-menu');
    await page.evaluate(LOG_KEYS);
    await tap(page, KEY('Enter'));
    check(await waitForCount(page, INTRO_BACKGROUND, [0, 0, 640, 480], (n) => n > 150000, 3000), 'ENTER starts the day intro');
    check(JSON.stringify(await keyLog(page)) === JSON.stringify(['keydown Enter', 'keyup Enter']), 'a tap is one Enter key press');
    check(await waitFor(page, () => gorimon.cuesHeard.includes('3.wav'), 2000), 'a touch lets the cues play');
    check(await waitForCount(page, PLAY_BACKGROUND, [0, 380, 280, 450], (n) => n > 5000, 8000), 'play starts after the intro');
    let standing = false;
    for (const end = Date.now() + 2000 * PATIENCE; !standing && Date.now() < end; await sleep(20))
      standing = !region(await canvasRgb(page), START_CELL).equals(floor);
    const right = await padPoint(page, 0.35, 0);
    const finger = await page.touchscreen.touchStart(right.x, right.y);
    let walked = false;
    for (const end = Date.now() + 3000 * PATIENCE; !walked && Date.now() < end; await sleep(50))
      walked = region(await canvasRgb(page), START_CELL).equals(floor);
    check(standing && walked, 'a finger held on the pad walks him: the start cell turns back into floor');
    const down = await padPoint(page, 0.02, 0.4);
    await finger.move(down.x, down.y);
    check(JSON.stringify(await keyLog(page)) === JSON.stringify(['keydown ArrowRight', 'keyup ArrowRight', 'keydown ArrowDown']),
      'sliding the finger down lets go of Right and holds Down');
    await tap(page, KEY('Escape'));
    check(await waitForCount(page, PAUSE_TEXT, PAUSE_BOX, (n) => n > 1500, 2000), 'a second finger on ESC pauses');
    await screenshot(page, 'phone-portrait-pause');
    await tap(page, KEY('Escape'));
    check(await waitForCount(page, PAUSE_TEXT, PAUSE_BOX, (n) => n < 200, 2000), 'and ESC again resumes');
    check(JSON.stringify(await keyLog(page)) === JSON.stringify(['keydown Escape', 'keyup Escape', 'keydown Escape', 'keyup Escape']),
      'while the first finger still holds Down');
    await finger.end();
    check(JSON.stringify(await keyLog(page)) === JSON.stringify(['keyup ArrowDown']), 'lifting it lets go of Down');

    // The page loses the focus (a call, a notification) while a finger
    // holds a direction: the pad lets go of it at once, as the game lets go
    // of every key, and the finger lifted later types nothing.
    const holding = await page.touchscreen.touchStart(right.x, right.y);
    await waitFor(page, () => document.querySelectorAll('#controls .down').length === 1, 2000);
    await page.evaluate(() => dispatchEvent(new FocusEvent('blur')));
    const lit = await page.evaluate(() => document.querySelectorAll('#controls .down').length);
    check(await waitForCount(page, PAUSE_TEXT, PAUSE_BOX, (n) => n > 1500, 2000), 'the game pauses as the page loses the focus');
    await holding.end();
    await page.evaluate(() => dispatchEvent(new FocusEvent('focus')));
    check(lit === 0 && JSON.stringify(await keyLog(page)) === JSON.stringify(['keydown ArrowRight', 'keyup ArrowRight']),
      'losing the focus with a finger on the pad lets go of its direction');
    await tap(page, KEY('Escape'));
    check(await waitForCount(page, PAUSE_TEXT, PAUSE_BOX, (n) => n < 200, 2000), 'until ESC');
    await keyLog(page);
    check((await page.evaluate(() => window.layoutShift)) === 0,
      'nothing shifted (cumulative layout shift 0) ' + (await page.evaluate(() => window.shifted.join('; '))));

    // Turned sideways mid-game: the controls move beside the picture, and
    // the game goes on under the same fingers.
    await page.setViewport(LANDSCAPE);
    check(await waitFor(page, () => document.documentElement.dataset.controls === 'beside', 2000), 'turned sideways, the controls go beside the picture');
    await settled(page);
    b = await boxes(page);
    // (All but a few pixels: the pad beside it keeps 48-pixel arrows.)
    check(layoutFaults(b, true).length === 0 && b.picture.h >= 385 && share(b) > 0.6,
      `covering nothing, the picture as tall as the screen: ${b.picture.w} x ${b.picture.h}, ${(100 * share(b)).toFixed(1)} % ${layoutFaults(b, true)}`);
    const frames = await page.evaluate(() => gorimon.frames);
    check(await waitFor(page, (n) => gorimon.frames > n + 5, 3000, frames), 'the game goes on');
    await tap(page, KEY('Escape'));
    check(await waitForCount(page, PAUSE_TEXT, PAUSE_BOX, (n) => n > 1500, 2000), 'ESC pauses, sideways');
    await screenshot(page, 'phone-landscape-pause');
    await tap(page, KEY('Escape'));
    check(await waitForCount(page, PAUSE_TEXT, PAUSE_BOX, (n) => n < 200, 2000), 'and resumes');
    await page.setViewport(PORTRAIT);
    check(await waitFor(page, () => document.documentElement.dataset.controls === 'below', 2000), 'and upright again, below');

    // No page gesture: the browser never takes a finger for itself (to
    // scroll, pull to refresh or zoom, it would cancel the page's pointer),
    // wherever a swipe or a long press starts; the controls' labels cannot be
    // selected and their long-press menu is refused. (Headless Chromium opens
    // no long-press menu of its own: its event is sent by hand.)
    await page.evaluate(() => {
      window.fingers = [];
      for (const type of ['pointerup', 'pointercancel']) addEventListener(type, () => window.fingers.push(type), true);
    });
    const p = await padPoint(page, 0.4, 0.4), s = await centre(page, '#screen');
    const swipes = [[195, 400, 195, 836], [195, 836, 195, 400], [20, 700, 380, 700], [s.x, s.y - 100, s.x, s.y + 100], [p.x, p.y, p.x, p.y + 200]];
    for (const [x0, y0, x1, y1] of swipes) {
      const swipe = await page.touchscreen.touchStart(x0, y0);
      for (let i = 1; i <= 10; i++) await swipe.move(x0 + ((x1 - x0) * i) / 10, y0 + ((y1 - y0) * i) / 10);
      await swipe.end();
    }
    for (const selector of ['#pad', KEY('Enter'), '#screen']) {
      const c = await centre(page, selector);
      const press = await page.touchscreen.touchStart(c.x, c.y);
      await sleep(800);
      await press.end();
    }
    await waitFor(page, () => window.fingers.length >= 8, 2000);
    const after = await page.evaluate(() => {
      const refused = ['#pad button', '#keys button', '#screen'].map((s) => {
        const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
        document.querySelector(s).dispatchEvent(e);
        return e.defaultPrevented;
      });
      getSelection().selectAllChildren(document.getElementById('controls'));
      const selectable = getSelection().toString();
      getSelection().removeAllRanges();
      return { fingers: window.fingers, scrollY, selectable, refused };
    });
    check(after.fingers.length === 8 && after.fingers.every((f) => f === 'pointerup') && after.scrollY === 0 &&
      after.selectable === '' && after.refused.every((r) => r),
      'no finger taken for a scroll or a zoom, no selectable text, no long-press menu: ' + JSON.stringify(after));
    await keyLog(page);  // (the swipes over the pad and the picture typed keys)
    check(errors.length === 0, 'no console error' + (errors.length ? ': ' + errors.join('; ') : ''));
    await page.close();
  }

  // 2. Sideways from the start, in English: a tap on the picture is ENTER;
  // SPACE shows how to play.
  {
    const { page, errors } = await openPhone(browser, origin, LANDSCAPE, '?lang=en');
    const b = await boxes(page);
    check(b.layout === 'beside' && layoutFaults(b, true).length === 0, `sideways: the controls beside the picture: ${layoutFaults(b, true)}`);
    const labels = await page.$$eval('#keys button', (bs) => bs.map((x) => x.textContent));
    check(JSON.stringify(labels) === JSON.stringify(['ENTERStart', 'SPACEHow to play', 'ESCPause']), 'the keys are labelled in English: ' + labels);
    check(await waitForCount(page, MENU_ENTER, [380, 370, 640, 410], (n) => n > 0, 12000), 'the menu appears');
    await screenshot(page, 'phone-landscape-menu-en');
    await tap(page, KEY('Space'));
    check(await waitForCount(page, TUTORIAL_BACKGROUND, [0, 0, 640, 480], (n) => n > 100000, 3000), 'SPACE shows how to play');
    await tap(page, '#screen');
    check(await waitForCount(page, INTRO_BACKGROUND, [0, 0, 640, 480], (n) => n > 150000, 3000), 'a tap on the picture starts the day, as Enter');
    check((await page.evaluate(() => window.layoutShift)) === 0, 'nothing shifted');

    // A keyboard on the phone puts the controls away; the next touch
    // brings them back.
    const small = b.picture.w;
    await page.keyboard.press('ArrowLeft');
    let k = await boxes(page);
    check(k.layout === 'none' && !k.pad && !k.keys && k.picture.w >= small, `a key puts the controls away: ${k.picture.w} x ${k.picture.h}`);
    await page.touchscreen.tap(5, 5);
    k = await boxes(page);
    check(k.layout === 'beside' && k.pad && k.picture.w === small, 'a touch brings them back');
    check(errors.length === 0, 'no console error' + (errors.length ? ': ' + errors.join('; ') : ''));
    await page.close();
  }

  // 3. A desktop: no controls until the first touch; no shift either way.
  {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(SHIFTS);
    for (const [width, height] of [[1366, 1000], [500, 300], [800, 600]]) {
      await page.setViewport({ width, height, deviceScaleFactor: 1 });
      await page.goto(origin + '/');
      await waitFor(page, () => window.gorimon && window.gorimon.started && !document.getElementById('language').hidden, 10000);
      await waitForCount(page, MENU_ENTER, [380, 370, 640, 410], (n) => n > 0, 12000);
      const b = await boxes(page);
      check(b.layout === 'none' && layoutFaults(b, false).length === 0 && (await page.evaluate(() => window.layoutShift)) === 0,
        `${width} x ${height}: no controls, nothing covers the picture, nothing shifted: ${layoutFaults(b, false)}`);
      if (width === 500) await screenshot(page, 'desktop-500x300');
      if (width === 1366) await screenshot(page, 'desktop-1366x1000');
    }
    await page.setViewport({ width: 1366, height: 768, deviceScaleFactor: 1, hasTouch: true });
    await settled(page);
    await page.touchscreen.tap(5, 700);
    const b = await boxes(page);
    check(b.layout !== 'none' && layoutFaults(b, true).length === 0, 'a touch on a desktop screen shows the controls: ' + b.layout);
    await page.close();
  }

  // 4. Nothing covers the picture, which is never cropped, at any size
  // from a small phone to a large monitor, with and without the controls.
  {
    const page = await browser.newPage();
    await page.goto(origin + '/');
    await waitFor(page, () => window.gorimon && window.gorimon.started && !document.getElementById('language').hidden, 10000);
    const sizes = [[320, 480], [480, 320], [360, 640], [640, 360], [390, 844], [844, 390], [600, 450], [640, 480],
      [768, 1024], [1024, 768], [800, 600], [1280, 720], [1366, 768], [1366, 1000], [1920, 1080], [2560, 1440]];
    const faults = [];
    let cases = 0;
    for (const [width, height] of sizes) {
      for (const ratio of [1, 1.5, 2, 3]) {
        await page.setViewport({ width, height, deviceScaleFactor: ratio });
        await settled(page);
        for (const touch of [false, true]) {
          await page.evaluate((t) => window.gorimonLayout.showControls(t), touch);
          const b = await boxes(page);
          cases++;
          if (b.vw !== width || b.vh !== height) faults.push(`${width} x ${height}: viewport ${b.vw} x ${b.vh}`);
          for (const f of layoutFaults(b, touch)) faults.push(`${width} x ${height} at ${ratio}${touch ? ' touch' : ''}: ${f}`);
        }
      }
    }
    check(faults.length === 0, `${cases} window sizes, ratios and controls: ` + (faults.join('; ') || 'all clear'));
    await page.close();
  }

  // 5. axe-core finds nothing, in either language, with or without the
  // touch controls.
  {
    const axe = path.join(here, 'node_modules/axe-core/axe.min.js');
    for (const [query, viewport] of [['', null], ['?lang=en', null], ['', PORTRAIT], ['?lang=en', LANDSCAPE]]) {
      const page = await browser.newPage();
      await page.setBypassCSP(true);  // to let axe in
      if (viewport) await page.setViewport(viewport);
      await page.goto(origin + '/' + query);
      await waitFor(page, () => window.gorimon && window.gorimon.started && !document.getElementById('language').hidden, 10000);
      await page.addScriptTag({ path: axe });
      const touch = await page.evaluate(() => document.documentElement.classList.contains('touch'));
      const found = await page.evaluate(async () =>
        (await axe.run()).violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
      check(found.length === 0 && touch === (viewport !== null),
        `axe-core: no violation ${query || '(ja)'} ${touch ? 'with' : 'without'} touch controls` + (found.length ? ': ' + found.join('; ') : ''));
      await page.close();
    }
  }
} finally {
  await close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
