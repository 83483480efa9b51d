// What a player finds around the game in the page, in Debian's Chromium:
//   node comfort_test.mjs SITE-FOLDER LINUX-GORIMON
// The sound (M, - and +, the sound's panel) kept in the browser, a muted
// game opening muted; W A S D as the arrows; the how-to-play card over the
// paused game; watching at 8 times ends on the Linux shot, "next game"
// lands on the Linux shot of the game's start, Enter after the end plays;
// every control at least 48 x 48 on phones and tablets, a tablet's pad no
// smaller than a phone's, the touch hint; axe-core with all of it showing.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { canvasRgb, launch, readPng, serve, waitFor } from './lib.mjs';

const [site, linux] = process.argv.slice(2).map((p) => path.resolve(p));
const here = path.dirname(fileURLToPath(import.meta.url));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'gorimon-comfort-test-'));
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const PHONE_SIDEWAYS = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
const TABLET = { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const TABLET_SIDEWAYS = { width: 1180, height: 820, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true };

// A Linux replay's shot, as RGB.
function shot(script, name) {
  fs.writeFileSync(path.join(work, name + '.txt'), script);
  execFileSync(linux, ['--replay', name + '.txt'], { cwd: work });
  return readPng(path.join(work, name + '.png')).rgb;
}
const untilTrace = (page, what) => waitFor(page, (w) => gorimon.liveTrace().includes(w), 30000, what);
const untilOverlay = (page, fn, ...args) => waitFor(page, fn, 30000, ...args);
async function open(browser, origin, query = '', viewport = { width: 1000, height: 700 }) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  await page.setViewport(viewport);
  await page.goto(origin + '/' + query);
  await waitFor(page, () => window.gorimon && gorimon.started && gorimon.overlay !== null, 20000);
  return { page, errors };
}

const { server, origin } = await serve(site, work);
const { browser, close } = await launch();
try {
  // 1. The sound: M off, kept in the browser, the next visit opens muted;
  // - and + and the panel; W A S D walk as the arrows; the card.
  {
    let { page, errors } = await open(browser, origin, '?trace');
    check(await untilOverlay(page, () => gorimon.overlay.menuWaiting), 'the title menu comes up');
    await page.keyboard.press('m');
    const muted = await page.evaluate(() => ({ sound: gorimon.sound, note: document.getElementById('note').textContent,
      kept: localStorage.getItem('gorimon.settings') }));
    check(muted.sound.muted && muted.sound.gain === 0 && /音を消しました/.test(muted.note) && /^muted = yes$/m.test(muted.kept),
      'M: the sound off, said over the picture, kept in the browser: ' + JSON.stringify(muted));
    check(await untilOverlay(page, () => gorimon.overlay.note === ''), 'the note goes after a moment');
    await page.close();
    ({ page, errors } = await open(browser, origin, '?trace'));
    check(await page.evaluate(() => gorimon.sound.muted && document.getElementById('mute').getAttribute('aria-pressed') === 'true'),
      'the next visit opens muted');
    await untilOverlay(page, () => gorimon.overlay.menuWaiting);
    await page.keyboard.press('Enter');
    check(await untilTrace(page, '"phase":40'), 'Enter starts the day');
    check(await page.evaluate(() => gorimon.cuesHeard.length === 0 && gorimon.cuesMuted > 0), 'and its cue is not heard');
    await page.keyboard.press('Equal');  // + on this keyboard
    await page.keyboard.press('Minus');
    await page.keyboard.press('Minus');
    const level = await page.evaluate(() => gorimon.sound);
    check(!level.muted && level.volume === 80 && Math.abs(level.gain - 0.64) < 1e-9, '+ brings it back, - takes it down a step: ' + JSON.stringify(level));
    check(await untilOverlay(page, () => gorimon.overlay.note === ''), 'the note goes');
    await page.click('#sound');
    await page.click('#mute');
    check(await page.evaluate(() => gorimon.sound.muted && gorimon.overlay.note === ''), "the panel's switch mutes it, without a note");
    await page.$eval('#volume', (e) => {
      e.value = '30';
      e.dispatchEvent(new Event('input'));
    });
    check(await page.evaluate(() => !gorimon.sound.muted && gorimon.sound.volume === 30 && /^volume = 30$/m.test(localStorage.getItem('gorimon.settings'))),
      'its slider sets the volume, kept');
    await page.click('#sound');

    // W and the up arrow: one key to the game, held while either is.
    check(await untilTrace(page, '"phase":100'), 'play starts');
    await page.keyboard.down('w');
    await page.keyboard.down('ArrowUp');
    await page.keyboard.up('w');
    const held = await page.evaluate(() => gorimon.recording());
    await page.keyboard.up('ArrowUp');
    await page.keyboard.down('d');
    await page.keyboard.up('d');
    const recording = await page.evaluate(() => gorimon.recording());
    check(/ down Up\n\d+ end\n$/.test(held) && (recording.match(/ down Up\n/g) || []).length === 1 &&
      / up Up\n\d+ down Right\n\d+ up Right\n/.test(recording), 'W A S D are the arrows, W and Up held as one key');

    // F1 in play: paused as by Esc, the card over it; Enter puts it away,
    // the game stays paused; the ? button and the card's button do the same.
    await page.keyboard.press('F1');
    check(await untilOverlay(page, () => gorimon.overlay.card && !document.getElementById('card').hidden) &&
      (await page.evaluate(() => /"paused":1/.test(gorimon.liveTrace().trim().split('\n').pop()))),
      'F1 pauses the game and shows the card');
    const card = await page.evaluate(() => ({
      title: document.getElementById('card-title').textContent, rules: document.querySelectorAll('#card .rules li').length,
      items: document.querySelectorAll('#card .items li').length, focus: document.activeElement.className }));
    check(card.title === 'あそびかた' && card.rules === 6 && card.items === 8 && card.focus === 'close',
      'the card: its title, six rules, eight items, the focus on its button: ' + JSON.stringify(card));
    await page.keyboard.press('Enter');
    check(await untilOverlay(page, () => !gorimon.overlay.card && document.getElementById('card').hidden), 'Enter puts it away');
    check(/ key Esc\n\d+ end\n$/.test(await page.evaluate(() => gorimon.recording())), "the card's Esc is the recording's, its Enter is not");
    await page.click('#help');
    check(await untilOverlay(page, () => gorimon.overlay.card), 'the ? button shows it');
    await page.click('#card .close');
    check(await untilOverlay(page, () => !gorimon.overlay.card), "and the card's button puts it away");
    check(errors.length === 0, 'no page error' + (errors.length ? ': ' + errors.join('; ') : ''));
    await page.close();
  }

  // 2. Watching: at 8 times, a day's start ends on the Linux shot; Enter
  // after the end plays. Paused, "next game" skips five minutes of title
  // and stands on the Linux shot of the game's start.
  {
    const golden = fs.readFileSync(path.join(here, '..', 'golden', 'bot-day7.txt'), 'utf8').split('\n');
    const lines = golden.filter((l) => /^\d+ /.test(l) && Number(l.split(' ')[0]) < 15000 && !/ end$/.test(l));
    const want = shot(lines.join('\n') + '\n15000 shot want.png\n15000 end\n', 'want');
    const start = shot('300000 key Enter\n300000 shot start.png\n300500 end\n', 'start');
    const { page, errors } = await open(browser, origin);
    await page.evaluate((s) => gorimon.watch(s), lines.join('\n') + '\n15000 end\n');
    check(await page.evaluate(() => !document.getElementById('watching').hidden && /録画を再生中/.test(gorimon.overlay.badge)),
      'a badge over the picture says a recording plays');
    await page.click('#watching [data-speed="8"]');
    check(await page.evaluate(() => gorimon.overlay.speed === 8 && /×8/.test(gorimon.overlay.badge) &&
      document.querySelector('#watching [data-speed="8"]').getAttribute('aria-pressed') === 'true'), 'its 8x button: eight times');
    check(await untilOverlay(page, () => gorimon.overlay.watch === 3 && /終わりました/.test(document.querySelector('#watching .state').textContent)),
      'and then that it has ended');
    check((await canvasRgb(page)).equals(want), "at eight times the watched game ends on the Linux shot's picture");
    await page.keyboard.press('Enter');
    check(await untilOverlay(page, () => gorimon.overlay.watch === 0 && document.getElementById('watching').hidden &&
      gorimon.recording().includes('a game played in the page')), 'Enter after the end: a game of the player\'s own');

    await page.evaluate(() => gorimon.watch('300000 key Enter\n300500 end\n'));
    await page.click('#watching [data-do="pause"]');
    check(await untilOverlay(page, () => gorimon.overlay.watch === 2), 'its pause button pauses');
    await page.click('#watching [data-do="next"]');
    check((await canvasRgb(page)).equals(start), "next game: five minutes skipped, on the Linux shot of the game's start");
    await page.keyboard.press('Escape');
    check(await untilOverlay(page, () => gorimon.overlay.watch === 3), 'Esc goes on, to the end');
    await page.keyboard.press('Escape');
    check(await untilOverlay(page, () => gorimon.overlay.watch === 0), 'where Esc leaves for a game of the player\'s own');
    check(errors.length === 0, 'no page error' + (errors.length ? ': ' + errors.join('; ') : ''));
    await page.close();
  }

  // 3. Fingers: every control at least 48 x 48 wherever it shows, and a
  // tablet's pad no smaller than a phone's; the hint beside the pad while
  // the menu waits; axe-core with the card, the sound's panel and the badge.
  {
    const axe = path.join(here, 'node_modules/axe-core/axe.min.js');
    const arrows = {};
    for (const [name, viewport] of [['phone', PHONE], ['phone sideways', PHONE_SIDEWAYS], ['tablet', TABLET], ['tablet sideways', TABLET_SIDEWAYS]]) {
      const page = await browser.newPage();
      await page.setBypassCSP(true);  // to let axe in
      await page.setViewport(viewport);
      await page.goto(origin + '/?lang=en');
      await waitFor(page, () => window.gorimon && gorimon.started && gorimon.overlay !== null, 20000);
      await page.addScriptTag({ path: axe });
      const hint = await untilOverlay(page, () => gorimon.overlay.menuWaiting && getComputedStyle(document.getElementById('hint')).display !== 'none');
      const hintBox = await page.$eval('#hint', (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
      const picture = await page.$eval('#screen', (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
      const apart = (a, b) => a[0] + a[2] <= b[0] + 0.01 || b[0] + b[2] <= a[0] + 0.01 || a[1] + a[3] <= b[1] + 0.01 || b[1] + b[3] <= a[1] + 0.01;
      check(hint && apart(hintBox, picture), `${name}: "tap the picture" beside it while the menu waits`);
      const small = [];
      const measure = async (what) => {
        for (const s of await page.$$eval('button, input', (es) => es.filter((e) => e.offsetParent !== null || getComputedStyle(e).position === 'fixed')
          .map((e) => { const r = e.getBoundingClientRect(); return r.width && r.height ? [e.id || e.dataset.code || e.dataset.do || e.dataset.speed || e.className, r.width, r.height] : null; })
          .filter(Boolean)))
          if (s[1] < 47.99 || s[2] < 47.99) small.push(`${what} ${s[0]} ${s[1].toFixed(1)} x ${s[2].toFixed(1)}`);
      };
      const violations = async () => page.evaluate(async () =>
        (await axe.run()).violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
      await measure('menu');
      arrows[name] = await page.$eval('#pad [data-code="ArrowUp"]', (e) => e.getBoundingClientRect().width);
      await page.evaluate(() => document.getElementById('sound').click());
      await measure('sound');
      const axeSound = await violations();
      await page.evaluate(() => document.getElementById('sound').click());
      await page.evaluate(() => document.getElementById('recordings').click());
      await measure('recordings');
      await page.evaluate(() => document.getElementById('recordings').click());
      await page.evaluate(() => gorimon.watch('7000 key Enter\n60000 end\n'));
      await measure('watching');
      const axeWatch = await violations();
      await page.evaluate(() => document.getElementById('help').click());
      await measure('card');
      const axeCard = await violations();
      check(small.length === 0, `${name}: every control at least 48 x 48: ${small.join('; ') || 'all'}`);
      check(axeSound.length + axeWatch.length + axeCard.length === 0,
        `${name}: axe-core finds nothing with the sound's panel, the badge or the card: ${[...axeSound, ...axeWatch, ...axeCard].join('; ')}`);
      await page.close();
    }
    check(arrows.tablet >= arrows.phone && arrows['tablet sideways'] >= arrows.phone,
      `a tablet's pad is no smaller than a phone's: ${JSON.stringify(arrows)}`);
  }
} finally {
  await close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
