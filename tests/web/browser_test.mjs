// The page in Debian's Chromium, headless, served on loopback:
//   node browser_test.mjs SITE-FOLDER LINUX-GORIMON
// Plays the real page with real keys, the high score the browser keeps and
// the language switch, then checks the page's replay mode in both languages
// against the Linux build pixel for pixel, then the page's failure messages.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { canvasRgb, countColour, launch, PATIENCE, readPng, rgbaToRgb, serve, sleep, waitFor, waitForCount } from './lib.mjs';

const [site, linux] = process.argv.slice(2).map((p) => path.resolve(p));
const here = path.dirname(fileURLToPath(import.meta.url));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'gorimon-web-test-'));
let passed = 0, failed = 0;

function check(ok, what) {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

function region(rgb, [x0, y0, x1, y1]) {
  const out = [];
  for (let y = y0; y < y1; y++) out.push(rgb.subarray((y * 640 + x0) * 3, (y * 640 + x1) * 3));
  return Buffer.concat(out);
}

// Linux replay of a script in a folder of `work`: the trace, and the shots
// as files there.
function linuxReplay(script, options = [], folder = '.') {
  const cwd = path.join(work, folder);
  fs.mkdirSync(cwd, { recursive: true });
  const file = path.join(cwd, 'script.txt');
  fs.writeFileSync(file, script);
  return execFileSync(linux, [...options, '--replay', file, '--trace', '-'], { cwd, maxBuffer: 1 << 28 }).toString();
}

// Waits until the canvas in `box` equals the same box of a Linux shot.
async function waitForShot(page, file, box, ms) {
  const expected = region(readPng(file).rgb, box);
  const end = Date.now() + ms * PATIENCE;
  for (;;) {
    if (region(await canvasRgb(page), box).equals(expected)) return true;
    if (Date.now() > end) return false;
    await sleep(50);
  }
}

// The canvas against the game's own picture, composed afresh.
async function sameAsGame(page) {
  const view = rgbaToRgb(Buffer.from(await page.evaluate(() => window.gorimon.viewBase64()), 'base64'));
  return view.length === 640 * 480 * 3 && view.equals(await canvasRgb(page));
}

// The game's warnings, not Chromium's advice on canvas readbacks.
const isOurWarning = (m) => ['warn', 'warning'].includes(m.type()) && m.text().startsWith('gorimon');
const storage = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

const RGB = (c) => [c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff];  // the game's 0x00BBGGRR
const TITLE_BACKGROUND = RGB(0xa0ffa0), TITLE_TEXT = RGB(0x0000ff), MENU_ENTER = RGB(0x0088cc);
const INTRO_BACKGROUND = RGB(0xffa020), PLAY_BACKGROUND = RGB(0xffa010), PAUSE_TEXT = RGB(0x0000ff);
const START_CELL = [304, 224, 336, 256];  // the old man's 32 x 32 at (36, 26)
const PAUSE_BOX = [180, 100, 470, 160];
const SCORE_ROW = [0, 0, 640, 15];  // SCORE, the game's name, HIGH SCORE; above every cook
const HIGH_SCORE = 'gorimon.highScore';

const { server, origin } = await serve(site, here);
const { browser, close } = await launch();
try {
  // 1. The real page, played with keys, from a broken stored high score.
  {
    const page = await browser.newPage();
    await page.goto(origin + '/test/blank.html');  // the page's origin, before the game runs
    await page.evaluate((k) => localStorage.setItem(k, 'junk'), HIGH_SCORE);
    const errors = [], foreign = [], warnings = [];
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    page.on('console', (m) => isOurWarning(m) && warnings.push(m.text()));
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('requestfailed', (r) => errors.push('failed: ' + r.url()));
    page.on('response', (r) => r.status() >= 400 && errors.push(r.status() + ' ' + r.url()));
    page.on('request', (r) => !r.url().startsWith(origin + '/') && !r.url().startsWith('data:') && foreign.push(r.url()));
    // Whoever asks the browser for gamepads keeps it polling them.
    await page.evaluateOnNewDocument(() => {
      window.padWatch = { listeners: 0, asked: 0 };
      const add = EventTarget.prototype.addEventListener;
      EventTarget.prototype.addEventListener = function (type, ...rest) {
        if (type === 'gamepadconnected' || type === 'gamepaddisconnected') window.padWatch.listeners++;
        return add.call(this, type, ...rest);
      };
      const get = Navigator.prototype.getGamepads;
      Navigator.prototype.getGamepads = function () {
        window.padWatch.asked++;
        return get.call(this);
      };
    });
    await page.goto(origin + '/');
    check(await waitFor(page, () => window.gorimon.firstFrameMs !== null, 10000), 'the page draws a first frame');
    check((await page.title()) === 'ごりもんのラーメン屋', "the title bar shows the game's caption");
    check(
      (await countColour(page, TITLE_BACKGROUND)) > 200000 && (await countColour(page, TITLE_TEXT)) > 500,
      "the canvas shows the title's colours",
    );
    check(await waitForCount(page, MENU_ENTER, [380, 370, 640, 410], (n) => n > 0, 12000), 'the menu appears');
    check(await sameAsGame(page), "the canvas, sent only what changed, is the game's picture (title and menu)");
    const padsAtTitle = await page.evaluate(() => ({ ...window.padWatch }));
    check(padsAtTitle.listeners === 0 && padsAtTitle.asked === 0,
      'nothing asks for gamepads before the first key: ' + JSON.stringify(padsAtTitle));
    // Listened for after the game's own handlers: were the keys kept from the browser?
    await page.evaluate(() => {
      window.keptFromBrowser = {};
      addEventListener('keydown', (e) => (window.keptFromBrowser[e.code] = e.defaultPrevented));
    });
    const silentBefore = await page.evaluate(() => gorimon.cuesSilent);
    await page.keyboard.press('Enter');
    check(await waitForCount(page, INTRO_BACKGROUND, [0, 0, 640, 480], (n) => n > 150000, 3000), 'Enter starts the day intro');
    check((await page.evaluate(() => window.padWatch.listeners)) > 0, 'after the first key the page listens for gamepads');
    check(silentBefore > 0 && (await waitFor(page, () => gorimon.cuesHeard.includes('3.wav'), 2000)),
      'cues are silent until the first key, then the intro cue plays');
    // Play begins 40 intro ticks later, the old man on his start cell; one
    // step right stands the pork that the first order asks for.
    linuxReplay('6200 key Enter\n11000 shot play.png\n11600 down Right\n12600 shot start.png\n12700 end\n');
    const floor = region(readPng(path.join(work, 'start.png')).rgb, START_CELL);
    check(await waitForCount(page, PLAY_BACKGROUND, [0, 380, 280, 450], (n) => n > 5000, 8000), 'play starts after the intro');
    check(await waitForShot(page, path.join(work, 'play.png'), SCORE_ROW, 1000) &&
      warnings.length === 1 && /high score/.test(warnings[0]),
      'a broken stored high score starts from 0 (HIGH SCORE 0 as on Linux) with one console warning: ' + warnings.join('; '));
    let standing = false;  // the first tick draws him
    for (const end = Date.now() + 2000 * PATIENCE; !standing && Date.now() < end; await sleep(20))
      standing = !region(await canvasRgb(page), START_CELL).equals(floor);
    await page.keyboard.down('ArrowRight');
    let walked = false;
    for (const end = Date.now() + 3000 * PATIENCE; !walked && Date.now() < end; await sleep(50))
      walked = region(await canvasRgb(page), START_CELL).equals(floor);
    await page.keyboard.up('ArrowRight');
    check(standing && walked, 'holding an arrow walks: the start cell turns back into floor');
    const kept = await page.evaluate(() => window.keptFromBrowser);
    check(['Enter', 'ArrowRight'].every((k) => kept[k] === true), "the game's keys never reach the browser: " + JSON.stringify(kept));
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    check(await waitForCount(page, PAUSE_TEXT, PAUSE_BOX, (n) => n > 1500, 2000), 'losing focus shows PAUSE');
    const paused = await canvasRgb(page);
    await sleep(500);
    check(paused.equals(await canvasRgb(page)), 'nothing moves while paused');
    check(await sameAsGame(page), "after play, the canvas is still the game's picture");
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.keyboard.press('Escape');
    check(await waitForCount(page, PAUSE_TEXT, PAUSE_BOX, (n) => n < 200, 2000), 'Esc takes PAUSE away');
    const resumed = await canvasRgb(page);
    let moving = false;
    for (const end = Date.now() + 3000 * PATIENCE; !moving && Date.now() < end; await sleep(50))
      moving = !resumed.equals(await canvasRgb(page));
    check(moving, 'and play goes on');
    check(await waitForShot(page, path.join(work, 'start.png'), SCORE_ROW, 3000),
      'the pork is served: SCORE 10, HIGH SCORE 10 as on Linux');
    // F11 is fullscreen, never a key of the game.
    await page.keyboard.press('F11');
    check(await waitFor(page, () => document.fullscreenElement !== null, 2000), 'F11 goes fullscreen');
    await page.keyboard.press('F11');
    check(await waitFor(page, () => document.fullscreenElement === null, 2000), 'F11 again leaves it');
    // A gamepad (the browser's standard layout): B is Esc, as on Linux.
    await page.evaluate(() => {
      window.fakePad = { connected: true, index: 0, mapping: 'standard', axes: [0, 0, 0, 0],
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
      navigator.getGamepads = () => [window.fakePad];
      window.dispatchEvent(new Event('gamepadconnected'));
    });
    const pressPad = (b) => page.evaluate(async (b) => {
      fakePad.buttons[b].pressed = true;
      await new Promise((r) => setTimeout(r, 100));
      fakePad.buttons[b].pressed = false;
      await new Promise((r) => setTimeout(r, 100));
    }, b);
    await pressPad(1);
    check(await waitForCount(page, PAUSE_TEXT, PAUSE_BOX, (n) => n > 1500, 2000), "a gamepad's B pauses");
    await pressPad(1);
    check((await countColour(page, PAUSE_TEXT, PAUSE_BOX)) < 200, 'and B again resumes');
    // A hidden tab pauses as a lost focus does.
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    check(await waitForCount(page, PAUSE_TEXT, PAUSE_BOX, (n) => n > 1500, 2000), 'a hidden tab shows PAUSE');
    await page.evaluate(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
      window.dispatchEvent(new Event('focus'));
    });
    check((await storage(page, HIGH_SCORE)) === '10', 'a hidden page keeps its high score in the browser, over the broken one');
    await page.keyboard.press('Escape');
    check(await waitForCount(page, PAUSE_TEXT, PAUSE_BOX, (n) => n < 200, 2000), 'back in view, Esc resumes');

    // The language switch: the game starts again in English, and the
    // browser remembers the choice and the high score.
    const before = await page.evaluate(() => {
      const b = document.getElementById('language'), r = b.getBoundingClientRect();
      return { text: b.textContent, seen: r.width > 0 && r.height > 0 && getComputedStyle(b).visibility === 'visible' };
    });
    check(before.seen && before.text === 'English', 'a visible switch offers English: ' + JSON.stringify(before));
    await Promise.all([page.waitForNavigation(), page.click('#language')]);
    check(await waitFor(page, () => window.gorimon.firstFrameMs !== null, 10000), 'the page starts again');
    const after = await page.evaluate(() => ({ search: location.search, lang: document.documentElement.lang,
      kept: localStorage.getItem('gorimon.lang'), offer: document.getElementById('language').textContent }));
    check(after.search === '?lang=en' && after.lang === 'en' && after.kept === 'en' && after.offer === '日本語' &&
      (await page.title()) === "Gorimon's Ramen Shop", 'in English, remembered, and the switch offers Japanese: ' + JSON.stringify(after));
    const golden = fs.readFileSync(path.join(here, '../golden/gameover.txt'), 'utf8').split('\n')
      .filter((l) => /^\d+ /.test(l) && Number(l.split(' ')[0]) < 25100);
    linuxReplay(golden.join('\n') + '\n25100 shot second-game.png\n25200 end\n', ['--lang', 'en'], 'en');
    check(await waitForCount(page, MENU_ENTER, [380, 370, 640, 410], (n) => n > 0, 12000), 'the English menu appears');
    await page.keyboard.press('Enter');
    check(await waitForShot(page, path.join(work, 'en', 'second-game.png'), SCORE_ROW, 8000),
      'the kept high score shows in the first score line, in English as on Linux (HIGH SCORE 10)');
    check(errors.length === 0, 'no console error and no failed request' + (errors.length ? ': ' + errors.join('; ') : ''));
    check(foreign.length === 0, 'nothing reaches another host' + (foreign.length ? ': ' + foreign.join(' ') : ''));
    await page.close();
  }

  // 2. The page's replay mode against the Linux build, in both languages;
  // it neither reads nor writes the browser's storage (English is the
  // language kept from part 1, the high score is broken).
  for (const language of ['ja', 'en']) {
    const page = await browser.newPage();
    const errors = [], warnings = [];
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    page.on('console', (m) => isOurWarning(m) && warnings.push(m.text()));
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(origin + '/test/blank.html');
    await page.evaluate((k) => localStorage.setItem(k, 'junk'), HIGH_SCORE);
    const script = fs.readFileSync(path.join(here, 'shots.txt'), 'utf8');
    const trace = linuxReplay(script, ['--lang', language], language);
    await page.goto(origin + '/?replay=test/shots.txt' + (language === 'en' ? '&lang=en' : ''));
    check(await waitFor(page, () => window.gorimon.replayStatus !== null, 20000), `the page runs a replay script (${language})`);
    const result = await page.evaluate(() => ({ status: gorimon.replayStatus, message: gorimon.replayMessage }));
    check(result.status === 0, 'the replay ends well ' + result.message);
    check((await page.evaluate(() => gorimon.trace)) === trace, "the page's trace is the Linux build's, byte for byte");
    for (const line of script.split('\n').filter((l) => / shot /.test(l))) {
      const name = line.split(/\s+/)[2];
      const expected = readPng(path.join(work, language, name)).rgb;
      const b64 = await page.evaluate((n) => (gorimon.shots[n] ? gorimon.shotBase64(n) : ''), name);
      const actual = rgbaToRgb(Buffer.from(b64, 'base64'));
      check(actual.equals(expected), `the canvas equals the Linux shot ${name} (${language}) pixel for pixel`);
    }
    check(errors.length === 0 && warnings.length === 0, 'no console error or warning in replay mode: ' + [...errors, ...warnings].join('; '));
    await page.goto(origin + '/test/blank.html');  // the replay page is left
    check((await storage(page, HIGH_SCORE)) === 'junk' && (await storage(page, 'gorimon.lang')) === 'en',
      'replay mode leaves the kept high score and language alone');
    await page.close();
  }

  // 3. Whole factors that fit the window in device pixels, centred on black;
  // a window too small for 640 x 480 gets the largest picture that fits.
  {
    const page = await browser.newPage();
    const sizes = [
      [800, 600, 1, 1],
      [1500, 1100, 1, 2],
      [1500, 900, 1, 1],
      [800, 600, 2, 2],
      [1000, 750, 1.5, 2],
      [500, 300, 1, 346.3 / 640],  // too small: the largest size that fits under the corner buttons (40 high), 346 x 260
    ];
    await page.goto(origin + '/');
    for (const [width, height, ratio, k] of sizes) {
      await page.setViewport({ width, height, deviceScaleFactor: ratio });
      await sleep(100);
      const box = await page.evaluate(() => {
        const c = document.getElementById('screen'), r = c.getBoundingClientRect();
        return { w: r.width * devicePixelRatio, h: r.height * devicePixelRatio, cx: r.left + r.width / 2, cy: r.top + r.height / 2,
          rendering: getComputedStyle(c).imageRendering, background: getComputedStyle(document.body).backgroundColor };
      });
      check(Math.abs(box.w - 640 * k) < 0.5 && Math.abs(box.h - 480 * k) < 0.5 && box.rendering === 'pixelated' &&
        box.background === 'rgb(0, 0, 0)' && (width < 640 || Math.abs(box.cx - width / 2) < 1) &&
        (height < 480 || Math.abs(box.cy - height / 2) < 1), `${width} x ${height} at ${ratio} device pixels a pixel: ${k}x`);
    }
    await page.close();
  }

  // 4. The cues, MP3 on the page: each decodes to its WAV's length to the
  // sample, so the encoder's delay is cut and a cue starts when the game
  // plays it, as the desktop's WAV does.
  {
    const page = await browser.newPage();
    await page.goto(origin + '/test/blank.html');
    const wavs = {};
    for (const n of [2, 3, 4, 5, 6]) {
      const wav = fs.readFileSync(path.join(here, '../../assets', n + '.wav'));
      wavs[n] = { rate: wav.readUInt32LE(24), frames: wav.readUInt32LE(40) / 2 };  // 16-bit mono, as tools/make_cues.py writes
    }
    const decoded = await page.evaluate(async (wavs) => {
      const out = {};
      for (const [n, w] of Object.entries(wavs)) {
        const bytes = await (await fetch('/' + n + '.mp3')).arrayBuffer();
        out[n] = (await new OfflineAudioContext(1, 1, w.rate).decodeAudioData(bytes)).length;
      }
      return out;
    }, wavs);
    check(Object.entries(wavs).every(([n, w]) => decoded[n] === w.frames),
      'every MP3 cue decodes to the length of its WAV: ' + JSON.stringify({ decoded, wavs }));
    await page.close();
  }

  // 5. Bad conditions: a plain message in the game's place.
  const cases = [
    ['/without-gorimon.wasm/', null, 'could not be loaded'],
    ['/without-gorimon-en.glyphs/', null, 'could not be loaded'],  // English, kept from part 1
    ['/without-gorimon.js/', null, 'could not be loaded'],
    ['/broken-gorimon-ja.glyphs/?lang=ja', null, 'damaged'],
    ['/broken-gorimon.wasm/', null, 'damaged or cannot run'],
    ['/', () => delete window.WebAssembly, 'cannot run WebAssembly'],
    ['/?replay=https://example.invalid/x.txt', null, 'from this server'],
  ];
  for (const [where, before, words] of cases) {
    const page = await browser.newPage();
    if (before) await page.evaluateOnNewDocument(before);
    await page.goto(origin + where);
    const ok = await waitFor(page, () => window.gorimon && window.gorimon.failed !== null, 5000);
    const shown = await page.evaluate(() => {
      const m = document.getElementById('message');
      const c = document.getElementById('screen'), r = m.getBoundingClientRect();
      return { text: m.textContent, visible: r.height > 0 && Math.abs(r.left + r.width / 2 - innerWidth / 2) < 2,
        canvas: c.offsetHeight > 0 };
    });
    check(ok && shown.visible && !shown.canvas && shown.text.includes(words), `${where}: a centred message in the game's place: "${shown.text}"`);
    await page.close();
  }

  // Glyph files damaged inside: refused as they are read, in the reader's
  // own words.
  const glyphs = fs.readFileSync(path.join(site, 'gorimon-ja.glyphs'));
  const codes = glyphs.readUInt32LE(8), faceCount = 12 + 6 * codes;
  const zero = Buffer.from(glyphs);
  zero.writeUInt16LE(0, faceCount + 12);  // the first cell size
  const fewer = Buffer.concat([glyphs.subarray(0, faceCount - 6), glyphs.subarray(faceCount)]);  // the last code gone
  fewer.writeUInt32LE(codes - 1, 8);
  const lacks = glyphs.readUInt32LE(faceCount - 4).toString(16).toUpperCase();
  for (const [bytes, what] of [[zero, 'a cell size of 0 pixels'], [fewer, `the code page lacks U+${lacks}, which has glyphs`]]) {
    const page = await browser.newPage();
    await page.setBypassServiceWorker(true);  // its cache would answer with the sound file
    await page.setRequestInterception(true);
    page.on('request', (r) => (r.url().endsWith('/gorimon-ja.glyphs')
      ? r.respond({ status: 200, contentType: 'application/octet-stream', body: bytes }) : r.continue()));
    await page.goto(origin + '/');
    const ok = await waitFor(page, () => window.gorimon && window.gorimon.failed !== null, 5000);
    const text = await page.evaluate(() => document.getElementById('message').textContent);
    check(ok && text === `gorimon-ja.glyphs is damaged: ${what}; rebuild or reinstall`, `a damaged glyph file: "${text}"`);
    await page.close();
  }
} finally {
  await close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
